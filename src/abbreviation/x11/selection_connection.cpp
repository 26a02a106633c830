/*
 * Holds the X connection and window through which selections are owned and read, and pumps its
 * events. The waiting methods share one pattern: take events out of Xlib's queue, pass on to the
 * handler those not being waited for, and poll the socket when the queue is empty. Because the
 * handler keeps running during a wait, requests from other programs can be answered while an
 * answer of their own is awaited.
 */
#include "selection_connection.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <climits>

namespace brevix::x11 {

namespace {

// Rounds up, so 0.4 ms left becomes 1 ms and not a zero timeout that would make the callers spin.
// A deadline already past gives 0, since poll takes a negative timeout as no limit.
int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
}

}  // namespace

int SelectionAtoms::index_of(Atom selection) const {
    if (selection == selections[0]) return 0;
    if (selection == selections[1]) return 1;
    return -1;
}

SelectionConnection::SelectionConnection(DisplayHandle display) : display_(std::move(display)) {
    Display* d = display_.get();
    trap_.emplace(d);
    const Window root = DefaultRootWindow(d);
    window_ = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
    // server_time and the transfers in pieces both wait for PropertyNotify, which the server sends
    // only when this mask is selected.
    XSelectInput(d, window_, PropertyChangeMask);
    const char* names[] = {"CLIPBOARD",
                           "PRIMARY",
                           "TARGETS",
                           "MULTIPLE",
                           "TIMESTAMP",
                           "INCR",
                           "UTF8_STRING",
                           "TEXT",
                           "text/plain;charset=utf-8",
                           "x-kde-passwordManagerHint",
                           "BREVIX_SELECTION",
                           "BREVIX_TIME"};
    Atom atoms[12] = {};
    // The positions in names and the assignments below must stay in step. False makes the server
    // create the atoms it does not know yet.
    XInternAtoms(d, const_cast<char**>(names), 12, False, atoms);
    atoms_.selections[0] = atoms[0];
    atoms_.selections[1] = atoms[1];
    atoms_.targets = atoms[2];
    atoms_.multiple = atoms[3];
    atoms_.timestamp = atoms[4];
    atoms_.incr = atoms[5];
    atoms_.utf8 = atoms[6];
    atoms_.text = atoms[7];
    atoms_.plain_utf8 = atoms[8];
    atoms_.password_hint = atoms[9];
    atoms_.property = atoms[10];
    atoms_.time_property = atoms[11];
    // Both calls count in units of four bytes, and the extended one gives 0 without big requests.
    // A limit of 65535 units gives 65535 * 4 - 1024 = 261116 bytes; larger limits are capped at
    // 262144. The 1024 bytes leave room for the request's own header.
    long max_request = XExtendedMaxRequestSize(d);
    if (max_request == 0) max_request = XMaxRequestSize(d);
    max_chunk_ = std::min<std::size_t>(256u << 10, static_cast<std::size_t>(max_request) * 4 - 1024);
    XSync(d, False);
}

// The window is destroyed while the trap is still in place, and the trap ends before display_
// closes the connection.
SelectionConnection::~SelectionConnection() {
    XDestroyWindow(display_.get(), window_);
    trap_.reset();
}

void SelectionConnection::handle_pending() {
    Display* d = display_.get();
    while (XPending(d)) {
        XEvent event;
        XNextEvent(d, &event);
        if (handler_) handler_(event);
    }
}

void SelectionConnection::handle_until(const std::function<bool()>& done, Clock::time_point deadline) {
    Display* d = display_.get();
    XFlush(d);
    while (!done() && Clock::now() < deadline) {
        // Events Xlib has already read no longer make the socket readable, so its queue is checked
        // before polling; otherwise the wait could sleep past them.
        if (!XPending(d)) wait(deadline);
        while (!done() && XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
            if (handler_) handler_(event);
        }
    }
}

bool SelectionConnection::wait_for(const std::function<bool(const XEvent&)>& done,
                                   Clock::time_point deadline) {
    Display* d = display_.get();
    XFlush(d);
    for (;;) {
        // What has already arrived is examined before the deadline is, so an answer in the queue
        // counts even when time has run out.
        while (XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
            if (done && done(event)) return true;
            if (handler_) handler_(event);
        }
        if (Clock::now() >= deadline) return false;
        wait(deadline);
    }
}

bool SelectionConnection::wait(std::optional<Clock::time_point> deadline, int also) {
    // With no second descriptor only the first entry is polled, and revents stays 0. Callers check
    // their own condition again, so an early return from poll does no harm.
    pollfd fds[2] = {{ConnectionNumber(display_.get()), POLLIN, 0}, {also, POLLIN, 0}};
    poll(fds, also < 0 ? 1 : 2, deadline ? milliseconds_until(*deadline) : -1);
    return also >= 0 && (fds[1].revents & POLLIN);
}

Time SelectionConnection::server_time(Clock::duration wait) {
    Display* d = display_.get();
    // Appending zero bytes leaves the property as it was, yet the server still reports a change,
    // and that event carries its clock.
    XChangeProperty(d, window_, atoms_.time_property, XA_STRING, 8, PropModeAppend, nullptr, 0);
    Time time = CurrentTime;
    wait_for(
        [&](const XEvent& event) {
            if (event.type != PropertyNotify || event.xproperty.window != window_ ||
                event.xproperty.atom != atoms_.time_property)
                return false;
            time = event.xproperty.time;
            return true;
        },
        Clock::now() + wait);
    return time;
}

}  // namespace brevix::x11
