#pragma once
#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace brevix::x11 {

struct DisplayCloser {
    void operator()(Display* display) const {
        if (display) XCloseDisplay(display);
    }
};
// An Xlib connection, closed with its owner.
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// Owners of C handles released by one function.
template <auto Release>
struct ReleasedBy {
    template <typename T>
    void operator()(T* handle) const {
        if (handle) Release(handle);
    }
};
// Memory that Xlib hands over and XFree releases.
template <typename T>
using XMemory = std::unique_ptr<T, ReleasedBy<XFree>>;
using XModifierMap = std::unique_ptr<XModifierKeymap, ReleasedBy<XFreeModifiermap>>;
using XcbConnection = std::unique_ptr<xcb_connection_t, ReleasedBy<xcb_disconnect>>;
using XkbContext = std::unique_ptr<xkb_context, ReleasedBy<xkb_context_unref>>;
using XkbKeymap = std::unique_ptr<xkb_keymap, ReleasedBy<xkb_keymap_unref>>;
using XkbState = std::unique_ptr<xkb_state, ReleasedBy<xkb_state_unref>>;
using XkbComposeTable = std::unique_ptr<xkb_compose_table, ReleasedBy<xkb_compose_table_unref>>;
using XkbComposeState = std::unique_ptr<xkb_compose_state, ReleasedBy<xkb_compose_state_unref>>;

}  // namespace brevix::x11
