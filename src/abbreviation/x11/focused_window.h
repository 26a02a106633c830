#pragma once
#include <X11/Xlib.h>

#include <string>

namespace brevix::x11 {

// The top-level window that has the keyboard focus, with its WM_CLASS.
struct FocusedWindow {
    Window window = None;
    std::string instance;
    std::string window_class;

    // The name a user can recognise in a message, such as "xterm".
    std::string program() const;
};

// Walks up from the focus (or, with the focus following the pointer, from the window under it) to
// the first window that carries WM_CLASS. A window that vanishes meanwhile gives an empty result.
FocusedWindow focused_window(Display* display);

// The child of the root window that holds `window` (a window manager's frame, or the program's own
// top-level window without one); None for the root itself, for None and PointerRoot, and for a
// window that is gone.
Window top_level_of(Display* display, Window window);

}  // namespace brevix::x11
