#include "held_keys.h"

#include <utility>

namespace brevix::wayland {

bool HeldKeys::settle(std::uint32_t done_count, Clock::time_point now) {
    if (!state_ || !state_->sent_at) return false;
    // The program answers a text it took in with its new state, which the compositor passes on as a
    // done event; a done counted before the text went out answers something else.
    if (done_count == state_->done_count && now - *state_->sent_at < kPatience) return false;
    state_.reset();
    return true;
}

std::optional<HeldKeys::Event> HeldKeys::next() {
    if (state_ || events_.empty()) return std::nullopt;
    Event event = events_.front();
    events_.pop_front();
    return event;
}

std::deque<HeldKeys::Event> HeldKeys::take_all() {
    state_.reset();
    return std::exchange(events_, {});
}

}  // namespace brevix::wayland
