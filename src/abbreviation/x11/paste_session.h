#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "base/result.h"
#include "deadlines.h"

namespace brevix::x11 {

// Where a batch of keys went.
enum class Delivery {
    kSent,
    // The focus left the target window before anything was sent; nothing was.
    kFocusMoved,
    // No key on the current keyboard pastes in this program; nothing was sent.
    kNoKey,
};

// What the lent selections saw since the paste key (or, for formats_asked, since
// expect_formats_query).
struct Served {
    bool fetched = false;
    // A program asked for a format the text lacks: it chose from a list of formats read from the
    // clipboard's previous owner.
    bool other_format_asked = false;
    bool formats_asked = false;
    std::chrono::steady_clock::time_point last_request{};
};

// What a wait on the selections ends on, besides its deadline.
enum class ServeUntil { kDeadline, kFetch, kFetchOrOtherFormat, kFetchOrFormatsQuery };
// Whether what was `seen` ends a wait on `what` before its deadline.
bool reached(const Served& seen, ServeUntil what);

// The side of a paste that talks to the X server: the service implements it, tests fake it.
class PasteActions {
public:
    using Clock = std::chrono::steady_clock;
    virtual ~PasteActions() = default;

    virtual Clock::time_point now() = 0;
    // Keeps the user's contents of both selections and owns them with the text.
    virtual Result<> lend() = 0;
    virtual Result<Delivery> erase() = 0;
    // Sends what is queued and waits.
    virtual void pause_until(Clock::time_point until) = 0;
    // Forgets what was fetched so far, right before a paste key: a program that reads a new clipboard
    // before the key (a clipboard watcher) is not taken for the paste.
    virtual void expect_fetch() = 0;
    virtual void expect_formats_query() = 0;
    virtual Result<Delivery> press_paste_key() = 0;
    // Serves the lent text until `until` or what `what` names comes.
    virtual Served serve(Clock::time_point until, ServeUntil what) = 0;
    // The user typed on, clicked or pressed Escape, the window is gone, or Brevix stops.
    virtual bool user_moved_on() = 0;
    virtual void give_back() = 0;
};

// One paste, from lending the text to giving the user's clipboard back, as explicit states. Each
// state does one thing through PasteActions; `on` decides the next state from what came of it, with
// no X server involved. Every paste that lent the text gives it back before it ends.
class PasteSession final {
public:
    using Clock = std::chrono::steady_clock;

    enum class State {
        kLending,
        kErasing,
        kGap,
        kPasteKey,
        // The least wait for the fetch, in which nothing but the program is looked at.
        kWaitingForFetch,
        // Then as long as the user waits too, in slices.
        kWaitingWhileUserWaits,
        kOtherFormatGrace,
        kWaitingForFormatsQuery,
        kSecondPaste,
        kQuietAfterFetch,
        kGivingBack,
        kDone,
        kFailed,
        kStopped,
        // The clipboard could not be lent; nothing was sent.
        kNotLent,
    };
    enum class Failure { kNone, kNotLent, kRefused, kNoPasteKey, kNotFetched };

    // What came of the action of the current state.
    struct Event {
        enum class Kind { kLent, kSent, kFocusMoved, kNoKey, kRefused, kPaused, kServed, kGivenBack };
        explicit Event(Kind kind = Kind::kPaused) : kind(kind) {}

        Kind kind;
        Served served{};
        // Only looked at once the least fetch wait has passed.
        bool user_moved_on = false;
        // The server's or the clipboard's words, for kRefused.
        std::string reason;
    };

    // `deadlines` are those of the target program, its rule applied.
    explicit PasteSession(const Deadlines& deadlines) : deadlines_(deadlines) {}

    // Runs the session to its end.
    State run(PasteActions& actions);

    State state() const { return state_; }
    bool finished() const;
    // When the wait of the current state ends.
    Clock::time_point deadline() const;
    // The decision: the next state after `event`, which came at `now`.
    void on(const Event& event, Clock::time_point now);

    Failure failure() const { return failure_; }
    // Whether the shortcut was erased: a paste that then fails must type it back.
    bool erased() const { return erased_; }
    const std::string& reason() const { return reason_; }
    // Every state entered so far, in order.
    const std::vector<State>& history() const { return history_; }

private:
    void enter(State state, Clock::time_point now);
    // Gives the clipboard back, then ends in `end`.
    void end_with(State end, Failure failure, Clock::time_point now);
    void on_sent(const Event& event, State next, Clock::time_point now);
    void fetched(const Served& served, Clock::time_point now);
    Event act(PasteActions& actions);

    Deadlines deadlines_;
    State state_ = State::kLending;
    std::vector<State> history_{State::kLending};
    State end_ = State::kDone;
    Failure failure_ = Failure::kNone;
    std::string reason_;
    bool pasted_twice_ = false;
    bool erased_ = false;
    Clock::time_point entered_{};
    Clock::time_point fetch_wait_start_{};
    Clock::time_point fetched_at_{};
    Clock::time_point last_request_{};
};

const char* name_of(PasteSession::State state);

}  // namespace brevix::x11
