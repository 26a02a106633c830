/*
 * Checks the environment for a display that the requested platform can use, and names a platform
 * only where Wayland is the one display and none was requested.
 */
#include "app/display_check.h"

namespace brevix {

Result<std::string> check_display(const std::function<std::string(const char*)>& variable) {
    const std::string platform = variable("QT_QPA_PLATFORM");
    const bool x11 = !variable("DISPLAY").empty();
    const bool wayland = !variable("WAYLAND_DISPLAY").empty();
    // Qt takes the first platform of a list that it can reach.
    const bool wants_x11 = platform.empty() || platform.find("xcb") != std::string::npos;
    // 'wayland;xcb' wants both; 'offscreen' wants neither and so passes without a display.
    const bool wants_wayland = platform.empty() || platform.find("wayland") != std::string::npos;
    const bool other_platform = !platform.empty() && !wants_x11 && !wants_wayland;
    // Must come before the next test, which would also pass but return an empty name.
    if (platform.empty() && wayland && !x11) return std::string("wayland");
    if (other_platform || (wants_x11 && x11) || (wants_wayland && wayland)) return std::string();
    // From here on, no display that was asked for is set.
    if (platform.empty() || (wants_x11 && wants_wayland))
        return fail(
            "no graphical display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).");
    if (wants_x11)
        return fail(
            "no X display to show the window on (QT_QPA_PLATFORM asks for X11, and DISPLAY is not set).");
    return fail(
        "no Wayland display to show the window on (QT_QPA_PLATFORM asks for Wayland, and WAYLAND_DISPLAY is "
        "not set).");
}

}  // namespace brevix
