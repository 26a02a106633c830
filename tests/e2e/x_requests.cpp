/*
 * Opens a short-lived connection to the named X server for each call, closed on every return path
 * by the unique_ptr, to send a window a close request or look up the tray's selection owner.
 */
#include "x_requests.h"

#include <X11/Xlib.h>

#include <memory>

namespace brevix::e2e {

namespace {

struct CloseDisplay {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, CloseDisplay>;

}  // namespace

bool request_close(const std::string& display_name, const std::string& window) {
    DisplayPtr display(XOpenDisplay(display_name.c_str()));
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    // std::stoul reads the id as decimal and throws on an empty string, which is what find_window
    // returns when it times out.
    event.xclient.window = static_cast<Window>(std::stoul(window));
    event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display.get(), event.xclient.window, False, NoEventMask, &event) != 0;
    // XSendEvent only queues the request; the round trip makes sure the server has handled it
    // before returning.
    XSync(display.get(), False);
    return sent;
}

bool system_tray_running(const std::string& display_name) {
    DisplayPtr display(XOpenDisplay(display_name.c_str()));
    if (!display) return false;
    return XGetSelectionOwner(display.get(), XInternAtom(display.get(), "_NET_SYSTEM_TRAY_S0", False)) !=
           None;
}

}  // namespace brevix::e2e
