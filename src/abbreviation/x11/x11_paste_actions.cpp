/*
 * Carries out the keyboard steps of a paste: erasing with Backspace, pausing and pressing the
 * paste key. Keys are typed inside callbacks handed to `send`, whose Delivery result tells the
 * caller whether to go on.
 */
#include "x11_paste_actions.h"

#include <thread>
#include <utility>

namespace brevix::x11 {

// Holds `text`, `selections` and `injector` by reference, so they must outlive this object.
X11PasteActions::X11PasteActions(Display* control, Selections& selections, TextInjector& injector, Send send,
                                 std::function<bool()> user_moved_on, const std::u32string& text,
                                 std::size_t erase, PasteKey key, std::chrono::milliseconds backspace_gap)
    : control_(control),
      selections_(selections),
      injector_(injector),
      send_(std::move(send)),
      user_moved_on_(std::move(user_moved_on)),
      text_(text),
      erase_(erase),
      key_(key),
      backspace_gap_(backspace_gap) {}

Result<Delivery> erase_through(const std::function<Result<Delivery>(const std::function<void()>& keys)>& send,
                               Display* control, TextInjector& injector, std::size_t count,
                               std::chrono::milliseconds gap) {
    // For a count of 3, a gap gives three sends of one Backspace, no gap one send of three. A zero
    // count with a gap sends nothing and returns kSent.
    const std::size_t pieces = gap.count() > 0 ? count : 1;
    Result<Delivery> sent = Delivery::kSent;
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        // The program may still be busy with keys sent before (a text just typed): the first
        // Backspace waits too.
        if (piece == 0 && gap.count() > 0) std::this_thread::sleep_for(gap);
        sent = send([&] {
            injector.begin();
            injector.erase(pieces == 1 ? count : 1);
            injector.end();
        });
        // Backspaces already sent are not undone, and the result does not say how many went out.
        if (!sent || *sent != Delivery::kSent) return sent;
        if (gap.count() > 0) {
            XFlush(control);
            std::this_thread::sleep_for(gap);
        }
    }
    return sent;
}

Result<Delivery> X11PasteActions::erase() {
    return erase_through(send_, control_, injector_, erase_, backspace_gap_);
}

void X11PasteActions::pause_until(Clock::time_point until) {
    // Requests still buffered by Xlib would otherwise sit there during the sleep.
    XFlush(control_);
    std::this_thread::sleep_until(until);
}

Result<Delivery> X11PasteActions::press_paste_key() {
    bool keyed = false;
    Result<Delivery> sent = send_([&] {
        injector_.begin();
        keyed = injector_.paste_key(key_);
        injector_.end();
    });
    // `keyed` also stays false when the callback never ran, so kNoKey is reported only after
    // kSent.
    if (sent && *sent == Delivery::kSent && !keyed) return Delivery::kNoKey;
    return sent;
}

}  // namespace brevix::x11
