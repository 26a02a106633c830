#pragma once
#include <string>

namespace brevix::e2e {

// Asks the window `window` (an id as xdotool prints it) on `display` to close, as a window manager's
// close button does (WM_DELETE_WINDOW). False when the request could not be sent.
bool request_close(const std::string& display, const std::string& window);

// Whether a tray host holds the system tray selection of the first screen.
bool system_tray_running(const std::string& display);

}  // namespace brevix::e2e
