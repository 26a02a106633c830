#pragma once
#include <X11/Xlib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

#include "x_error_trap.h"
#include "x_handles.h"

namespace brevix::x11 {

// The atoms the selections are spoken of with, interned once.
struct SelectionAtoms {
    // CLIPBOARD, then PRIMARY.
    Atom selections[2] = {};
    Atom targets = None, multiple = None, timestamp = None, incr = None, utf8 = None, text = None,
         plain_utf8 = None, password_hint = None, property = None, time_property = None;

    // 0 for CLIPBOARD, 1 for PRIMARY, -1 for any other.
    int index_of(Atom selection) const;
};

// Brevix's own connection for the selections, with the hidden window that owns them and receives what
// other programs send. Events that no wait is looking for go to the handler.
class SelectionConnection final {
public:
    using Clock = std::chrono::steady_clock;
    using Handler = std::function<void(const XEvent&)>;

    explicit SelectionConnection(DisplayHandle display);
    ~SelectionConnection();

    SelectionConnection(const SelectionConnection&) = delete;
    SelectionConnection& operator=(const SelectionConnection&) = delete;

    Display* display() const { return display_.get(); }
    Window window() const { return window_; }
    const SelectionAtoms& atoms() const { return atoms_; }
    // The most bytes one property change may carry.
    std::size_t max_chunk() const { return max_chunk_; }

    void set_handler(Handler handler) { handler_ = std::move(handler); }
    // Handles what the server has sent so far.
    void handle_pending();
    // Handles events until `done` holds or `deadline` passes.
    void handle_until(const std::function<bool()>& done, Clock::time_point deadline);
    // Handles events until one satisfies `done` (that one is not handled) or `deadline` passes; false
    // on the deadline.
    bool wait_for(const std::function<bool(const XEvent&)>& done, Clock::time_point deadline);
    // Waits until the server has sent something, `also` is readable or `deadline` (none: for ever)
    // passes; true when `also` is readable.
    bool wait(std::optional<Clock::time_point> deadline, int also = -1);
    // The server's time now, CurrentTime when it does not say so within `wait`.
    Time server_time(Clock::duration wait);

private:
    DisplayHandle display_;
    std::optional<XErrorTrap> trap_;
    Window window_ = None;
    SelectionAtoms atoms_;
    std::size_t max_chunk_ = 0;
    Handler handler_;
};

}  // namespace brevix::x11
