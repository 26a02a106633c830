#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace brevix::x11 {

// One key, button or focus event of any client, as observed through RECORD.
struct InputEvent {
    enum class Kind { kKeyPress, kKeyRelease, kButtonPress, kFocusChange };
    Kind kind;
    std::uint8_t keycode = 0;
    // The core state field: modifier bits and, in bits 13-14, the layout group.
    std::uint16_t state = 0;
};

// Hands events from the RECORD thread to the worker; the RECORD thread never waits on the worker.
class InputEventQueue final {
public:
    void push(const InputEvent& event);
    // Waits until an event arrives, `wake` is called, or the deadline passes.
    std::optional<InputEvent> pop_until(std::chrono::steady_clock::time_point deadline);
    void wake();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<InputEvent> events_;
    bool woken_ = false;
};

}  // namespace brevix::x11
