/*
 * Passes input events between threads through a mutex-guarded deque, paired with an eventfd that
 * makes waiting events visible to poll().
 */
#include "input_event.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

namespace brevix::x11 {

InputEventQueue::InputEventQueue() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

InputEventQueue::~InputEventQueue() {
    if (fd_ >= 0) close(fd_);
}

void InputEventQueue::signal() {
    const std::uint64_t one = 1;
    // Fails only when the counter is full, and then the worker is being woken anyway.
    if (write(fd_, &one, sizeof one) < 0) return;
}

void InputEventQueue::push(const InputEvent& event) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    // Signalled after the event is stored, so a woken reader finds it, and outside the lock, so
    // that reader does not run into a mutex still held here.
    signal();
}

std::optional<InputEvent> InputEventQueue::try_pop() {
    std::lock_guard lock(mutex_);
    if (events_.empty()) return std::nullopt;
    InputEvent event = events_.front();
    events_.pop_front();
    return event;
}

bool InputEventQueue::holds(InputEvent::Kind kind) {
    std::lock_guard lock(mutex_);
    return std::any_of(events_.begin(), events_.end(), [&](const InputEvent& e) { return e.kind == kind; });
}

void InputEventQueue::wake() {
    signal();
}

void InputEventQueue::acknowledge() {
    // One read returns the whole counter and zeroes it: three pushes need one read. With nothing
    // signalled it fails at once, as the descriptor is non-blocking.
    std::uint64_t count = 0;
    if (read(fd_, &count, sizeof count) < 0) return;
}

void InputEventQueue::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

}  // namespace brevix::x11
