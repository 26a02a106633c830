#include "input_event.h"

namespace brevix::x11 {

void InputEventQueue::push(const InputEvent& event) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    changed_.notify_one();
}

std::optional<InputEvent> InputEventQueue::pop_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, deadline, [&] { return !events_.empty() || woken_; });
    woken_ = false;
    if (events_.empty()) return std::nullopt;
    InputEvent event = events_.front();
    events_.pop_front();
    return event;
}

void InputEventQueue::wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    changed_.notify_one();
}

}  // namespace brevix::x11
