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

}  // namespace brevix::x11
