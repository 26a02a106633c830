#include "x11_paste_actions.h"

#include <thread>
#include <utility>

namespace brevix::x11 {

X11PasteActions::X11PasteActions(Display* control, Selections& selections, TextInjector& injector, Send send,
                                 std::function<bool()> user_moved_on, const std::u32string& text,
                                 std::size_t erase, PasteKey key)
    : control_(control),
      selections_(selections),
      injector_(injector),
      send_(std::move(send)),
      user_moved_on_(std::move(user_moved_on)),
      text_(text),
      erase_(erase),
      key_(key) {}

Result<Delivery> X11PasteActions::erase() {
    return send_([&] {
        injector_.begin();
        injector_.erase(erase_);
        injector_.end();
    });
}

void X11PasteActions::pause_until(Clock::time_point until) {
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
    if (sent && *sent == Delivery::kSent && !keyed) return Delivery::kNoKey;
    return sent;
}

}  // namespace brevix::x11
