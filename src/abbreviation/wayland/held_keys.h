#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace brevix::wayland {

// What the user types while a committed text is on its way to the program and being taken in by it.
// Passed on at once, those keys could reach the program before the text or amid it; so they wait,
// in the order they came, until the program has answered the commit (a done event after it) or a
// moment has passed, whichever comes first.
class HeldKeys final {
public:
    using Clock = std::chrono::steady_clock;

    // One event of the keyboard grab, with when it came. A new keymap waits too: the keys before it
    // were typed with the old one.
    struct Event {
        enum class Kind { kKey, kModifiers, kKeymap };
        Kind kind = Kind::kKey;
        std::uint32_t time = 0;
        std::uint32_t key = 0;
        bool pressed = false;
        std::uint32_t modifiers[4] = {};
        std::string keymap;
        Clock::time_point arrived{};
    };

    // Programs that never answer a commit hold nothing longer than this; it stays below the delay
    // after which a held key repeats.
    static constexpr std::chrono::milliseconds kPatience{250};

    // A text is about to be committed: from now on keys wait.
    void start() { state_ = Waiting{}; }
    // The text has gone out, after `done_count` done events of the input method.
    void sent(std::uint32_t done_count, Clock::time_point now) { state_ = Waiting{now, done_count}; }
    // Whether keys wait now.
    bool holding() const { return state_.has_value(); }
    // After the `done_count`-th done event (or at `now`): true when the wait just ended.
    bool settle(std::uint32_t done_count, Clock::time_point now);

    void hold(const Event& event) { events_.push_back(event); }
    bool empty() const { return events_.empty(); }
    // The oldest held event, once keys no longer wait.
    std::optional<Event> next();
    // Every held event, the wait ended: for when the keyboard goes away.
    std::deque<Event> take_all();

private:
    struct Waiting {
        std::optional<Clock::time_point> sent_at;
        std::uint32_t done_count = 0;
    };
    std::optional<Waiting> state_;
    std::deque<Event> events_;
};

}  // namespace brevix::wayland
