#pragma once
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace brevix::x11 {

// One key, button or focus event of any client, as observed through RECORD.
struct InputEvent {
    // kFocusIn is the window that got the focus; the windows it only passed through are left out.
    // kGrabStart and kGrabEnd: a client took the keyboard with a grab (a menu, a lock screen, a global
    // shortcut, Brevix itself), and let it go.
    enum class Kind { kKeyPress, kKeyRelease, kButtonPress, kFocusOut, kFocusIn, kGrabStart, kGrabEnd };
    Kind kind;
    std::uint8_t keycode = 0;
    // The core state field: modifier bits and, in bits 13-14, the layout group.
    std::uint16_t state = 0;
    // The window of a focus event.
    std::uint32_t window = 0;
    // A focus event that came while a client held the keyboard grab.
    bool while_grabbed = false;
};

// Hands events from the RECORD thread to the worker; the RECORD thread never waits on the worker.
// The worker sleeps in poll() on `fd()`, which is readable while events wait or after `wake`.
class InputEventQueue final {
public:
    InputEventQueue();
    ~InputEventQueue();
    InputEventQueue(const InputEventQueue&) = delete;
    InputEventQueue& operator=(const InputEventQueue&) = delete;

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void push(const InputEvent& event);
    std::optional<InputEvent> try_pop();
    // Whether an event of `kind` waits, without taking it.
    bool holds(InputEvent::Kind kind);
    void wake();
    // Clears the readiness of fd() once the queue has been emptied.
    void acknowledge();
    void clear();

private:
    void signal();

    int fd_ = -1;
    std::mutex mutex_;
    std::deque<InputEvent> events_;
};

}  // namespace brevix::x11
