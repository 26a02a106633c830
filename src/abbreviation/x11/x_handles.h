#pragma once
#include <X11/Xlib.h>

#include <memory>

namespace brevix::x11 {

struct DisplayCloser {
    void operator()(Display* display) const {
        if (display) XCloseDisplay(display);
    }
};
// An Xlib connection, closed with its owner.
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

}  // namespace brevix::x11
