#pragma once
#include <string>

namespace brevix::win32::testing {

// Types `text` on the X display that wine draws on, through xdotool: to Windows this is input from a
// real keyboard, not injected. Returns at once, before the text is typed; false with a reason when
// xdotool cannot be started.
bool type_as_user(const std::string& text, std::string& error);

}  // namespace brevix::win32::testing
