#include <chrono>
#include <thread>

#include "focus_return.h"

// After Qt: X defines names Qt uses.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "abbreviation/x11/x_error_trap.h"
#include "abbreviation/x11/x_handles.h"

namespace brevix {

namespace {

using namespace std::chrono_literals;

constexpr auto kFocusPatience = 500ms;
constexpr auto kFocusPoll = 10ms;
// _NET_ACTIVE_WINDOW's source indication for a pager: window managers honour it without the focus
// stealing prevention they apply to applications.
constexpr long kSourcePager = 2;

class X11FocusReturn final : public FocusReturn {
public:
    X11FocusReturn() : display_(XOpenDisplay(nullptr)) {}

    void remember() override {
        window_ = None;
        if (!display_) return;
        const Window focus = focused();
        if (focus != None && focus != PointerRoot) window_ = focus;
    }

    bool give_back() override {
        if (!display_ || window_ == None) return false;
        const bool managed = window_manager_running();
        Window top = None;
        {
            x11::XErrorTrap trap(display_.get());
            top = top_level(window_);
            if (trap.failed() || top == None) return false;
        }
        {
            x11::XErrorTrap trap(display_.get());
            if (managed) {
                activate(top);
            } else {
                XSetInputFocus(display_.get(), window_, RevertToParent, CurrentTime);
            }
            if (trap.failed()) return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + kFocusPatience;
        for (;;) {
            if (has_focus(top, managed)) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(kFocusPoll);
        }
    }

    std::optional<QPoint> caret() const override { return std::nullopt; }

private:
    Window focused() const {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display_.get(), &focus, &revert);
        return focus;
    }

    // A window manager may give the focus to another window of the application than the one that had
    // it (its own choice of child), which counts as given back.
    bool has_focus(Window top, bool managed) {
        const Window focus = focused();
        if (focus == window_) return true;
        if (!managed || focus == None || focus == PointerRoot) return false;
        x11::XErrorTrap trap(display_.get());
        const Window focus_top = top_level(focus);
        return !trap.failed() && focus_top == top;
    }

    std::optional<Window> window_property(Window window, const char* name) {
        const Atom property = XInternAtom(display_.get(), name, False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(display_.get(), window, property, 0, 1, False, XA_WINDOW, &type,
                                              &format, &count, &left, &data);
        const x11::XMemory<unsigned char> owned(data);
        if (status != Success || type != XA_WINDOW || format != 32 || count != 1) return std::nullopt;
        return static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    }

    // The check window named on the root names itself when a window manager that set it still runs.
    bool window_manager_running() {
        x11::XErrorTrap trap(display_.get());
        const auto check = window_property(DefaultRootWindow(display_.get()), "_NET_SUPPORTING_WM_CHECK");
        if (!check) return false;
        const auto named = window_property(*check, "_NET_SUPPORTING_WM_CHECK");
        return !trap.failed() && named == check;
    }

    // The application's top-level window holding `window`: the nearest with WM_STATE, which a window
    // manager sets on the windows it manages, else the child of the root (its frame, without one).
    Window top_level(Window window) {
        const Atom wm_state = XInternAtom(display_.get(), "WM_STATE", False);
        const Window root = DefaultRootWindow(display_.get());
        for (Window current = window; current != None && current != root;) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0;
            unsigned long left = 0;
            unsigned char* data = nullptr;
            const int status = XGetWindowProperty(display_.get(), current, wm_state, 0, 0, False,
                                                  AnyPropertyType, &type, &format, &count, &left, &data);
            const x11::XMemory<unsigned char> owned(data);
            if (status == Success && type != None) return current;
            Window query_root = None;
            Window parent = None;
            Window* children = nullptr;
            unsigned int child_count = 0;
            if (!XQueryTree(display_.get(), current, &query_root, &parent, &children, &child_count))
                return None;
            const x11::XMemory<Window> owned_children(children);
            if (parent == root) return current;
            current = parent;
        }
        return None;
    }

    void activate(Window top) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = top;
        event.xclient.message_type = XInternAtom(display_.get(), "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = kSourcePager;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_.get(), DefaultRootWindow(display_.get()), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }

    x11::DisplayHandle display_;
    Window window_ = None;
};

}  // namespace

std::unique_ptr<FocusReturn> make_focus_return() {
    return std::make_unique<X11FocusReturn>();
}

}  // namespace brevix
