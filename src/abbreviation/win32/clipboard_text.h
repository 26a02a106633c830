#pragma once
#include <string>

#include "clipboard.h"

namespace brevix::win32 {

// The clipboard's text at this moment (CF_UNICODETEXT, up to its terminating zero, line breaks as
// they are): empty when it holds no text (only a picture, nothing) or stays held by another program.
// Nothing on the clipboard changes.
std::u32string read_clipboard_text(Clipboard& clipboard, const ClipboardWait& wait);

}  // namespace brevix::win32
