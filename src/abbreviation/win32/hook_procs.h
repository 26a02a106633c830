#pragma once
#include <windows.h>

#include "key_event.h"

namespace brevix::win32 {

// Thread messages that the hooks post to the reading thread.
constexpr UINT kKeyMessage = WM_APP + 1;
constexpr UINT kClickMessage = WM_APP + 2;

// The low-level hook callbacks. They only copy the event and post it to the reader that the calling
// thread names with `set_hook_reader`: Windows silently removes a hook that does not return within
// LowLevelHooksTimeout. Brevix's own input is not posted.
void set_hook_reader(DWORD reader_thread);
LRESULT CALLBACK keyboard_hook(int code, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK mouse_hook(int code, WPARAM wparam, LPARAM lparam);

// The key event that keyboard_hook posted as a kKeyMessage.
KeyEvent unpack_key(WPARAM wparam, LPARAM lparam);

}  // namespace brevix::win32
