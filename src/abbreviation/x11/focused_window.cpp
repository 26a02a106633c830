/*
 * Finds which window has the keyboard focus, what program it belongs to, and which child of the
 * root holds a given window. Both lookups climb the window tree with one XQueryTree per level;
 * only a focus that follows the pointer is resolved downwards instead. Windows can vanish between
 * two requests, so each lookup runs under an XErrorTrap.
 */
#include "focused_window.h"

#include <X11/Xutil.h>

#include "x_error_trap.h"
#include "x_handles.h"

namespace brevix::x11 {

namespace {

// Leaves `found` untouched on failure, so callers can try window after window with the same
// object. Xlib allocates both strings, and the XMemory handles own them from here on.
bool read_class(Display* display, Window window, FocusedWindow& found) {
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) return false;
    const XMemory<char> name(hint.res_name);
    const XMemory<char> window_class(hint.res_class);
    found.window = window;
    found.instance = name ? name.get() : "";
    found.window_class = window_class ? window_class.get() : "";
    return true;
}

}  // namespace

std::string FocusedWindow::program() const {
    if (!window_class.empty()) return window_class;
    if (!instance.empty()) return instance;
    return "this program";
}

FocusedWindow focused_window(Display* display) {
    XErrorTrap trap(display);
    FocusedWindow found;
    const Window root = DefaultRootWindow(display);
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // PointerRoot is a mode rather than a window, so there is nothing to climb from.
    if (focus == PointerRoot) {
        Window root_return = None;
        Window child = None;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(display, root, &root_return, &child, &x, &y, &wx, &wy, &mask);
        focus = child;
        // Descend to the deepest window carrying a class, as a window manager's frame holds the client.
        while (focus != None) {
            if (read_class(display, focus, found)) return found;
            Window next = None;
            if (!XQueryPointer(display, focus, &root_return, &next, &x, &y, &wx, &wy, &mask)) break;
            focus = next;
        }
        return {};
    }
    // The focus often sits in an inner window without a class, so its ancestors are asked in turn.
    for (Window window = focus; window != None && window != root;) {
        if (read_class(display, window, found)) return found;
        Window root_return = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root_return, &parent, &children, &count)) break;
        const XMemory<Window> owned(children);
        window = parent;
    }
    if (trap.failed()) return {};
    // No window up to the root had a class: the focus is returned with empty names, and program()
    // then says "this program".
    return found.window ? found : FocusedWindow{focus, {}, {}};
}

Window top_level_of(Display* display, Window window) {
    XErrorTrap trap(display);
    const Window root = DefaultRootWindow(display);
    if (window == None || window == PointerRoot || window == root) return None;
    for (;;) {
        Window root_return = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root_return, &parent, &children, &count)) return None;
        const XMemory<Window> owned(children);
        // With root > frame > client > widget, a widget climbs to the frame, whose parent is the
        // root.
        if (parent == root) return trap.failed() ? None : window;
        if (parent == None) return None;
        window = parent;
    }
}

}  // namespace brevix::x11
