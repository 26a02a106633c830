#pragma once
#include <windows.h>

#include <string>

namespace brevix::win32::testing {

// Types `text` on the X display that wine draws on, through xdotool: to Windows this is input from a
// real keyboard, not injected. Returns at once, before the text is typed; false with a reason when
// xdotool cannot be started.
bool type_as_user(const std::string& text, std::string& error);
// Presses one key by its X name ("BackSpace") the same way.
bool press_as_user(const std::string& key_name, std::string& error);

// Sends `text` (what the layout has keys for, Shift pressed where needed) as virtual-key presses, as
// another program would, tagged with `extra_info`; false when Windows took fewer events.
bool send_keys(const std::u32string& text, ULONG_PTR extra_info = 0);
// One key going down or up, as another program would send it.
bool send_key(WORD vk, bool up);

}  // namespace brevix::win32::testing
