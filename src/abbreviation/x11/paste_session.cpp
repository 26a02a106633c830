/*
 * Drives one paste as a loop in `run`: `act` performs the action of the current state and returns
 * an event, and `on` picks the next state from that event and the time. The waits take their end
 * from `deadline`, which is worked out from the times noted on the way, so those must be set
 * before it is asked. Once the text is lent, success and failure alike pass through kGivingBack,
 * and only then does the session reach the end chosen earlier.
 */
#include "paste_session.h"

#include <algorithm>

namespace brevix::x11 {

using State = PasteSession::State;
using Kind = PasteSession::Event::Kind;

// The switch has no default, so a compiler that checks enum switches can point out a state added
// without a name. The question mark is left for values outside the enum.
const char* name_of(State state) {
    switch (state) {
        case State::kLending:
            return "lending";
        case State::kErasing:
            return "erasing";
        case State::kGap:
            return "gap";
        case State::kPasteKey:
            return "paste key";
        case State::kWaitingForFetch:
            return "waiting for fetch";
        case State::kWaitingWhileUserWaits:
            return "waiting while the user waits";
        case State::kOtherFormatGrace:
            return "other format grace";
        case State::kWaitingForFormatsQuery:
            return "waiting for formats query";
        case State::kSecondPaste:
            return "second paste";
        case State::kQuietAfterFetch:
            return "quiet after fetch";
        case State::kGivingBack:
            return "giving back";
        case State::kDone:
            return "done";
        case State::kFailed:
            return "failed";
        case State::kStopped:
            return "stopped";
        case State::kNotLent:
            return "not lent";
    }
    return "?";
}

// kDeadline is never reached early, whatever was seen, so such a wait runs its full time.
bool reached(const Served& seen, ServeUntil what) {
    switch (what) {
        case ServeUntil::kDeadline:
            return false;
        case ServeUntil::kFetch:
            return seen.fetched;
        case ServeUntil::kFetchOrOtherFormat:
            return seen.fetched || seen.other_format_asked;
        case ServeUntil::kFetchOrFormatsQuery:
            return seen.fetched || seen.formats_asked;
    }
    return false;
}

// kGivingBack does not count as finished, or `run` would stop before the clipboard is returned.
bool PasteSession::finished() const {
    return state_ == State::kDone || state_ == State::kFailed || state_ == State::kStopped ||
           state_ == State::kNotLent;
}

void PasteSession::enter(State state, Clock::time_point now) {
    // A new slice of kWaitingWhileUserWaits enters the same state again: the history keeps one
    // entry for it, but `entered_` moves on, so the slice gets its full length.
    if (state != state_) history_.push_back(state);
    state_ = state;
    entered_ = now;
}

void PasteSession::end_with(State end, Failure failure, Clock::time_point now) {
    // Kept until kGivingBack is over, when `on` enters this state.
    end_ = end;
    failure_ = failure;
    enter(State::kGivingBack, now);
}

PasteSession::Clock::time_point PasteSession::deadline() const {
    switch (state_) {
        case State::kGap:
            return entered_ + deadlines_.gap_before_paste;
        case State::kWaitingForFetch:
            return fetch_wait_start_ + deadlines_.least_fetch_wait;
        case State::kWaitingWhileUserWaits:
            // The last slice is cut to the longest wait. With slices of 100 ms and a longest wait
            // of 1000 ms, one entered at 950 ms ends at 1000, not 1050.
            return std::min(entered_ + deadlines_.fetch_wait_slice,
                            fetch_wait_start_ + deadlines_.longest_fetch_wait);
        case State::kOtherFormatGrace:
            return entered_ + deadlines_.other_format_grace;
        case State::kWaitingForFormatsQuery:
            return entered_ + deadlines_.formats_lifetime;
        case State::kQuietAfterFetch: {
            // The cap is never shorter than one quiet period, even if `most_after_fetch` is set
            // lower.
            const auto most = std::max(deadlines_.most_after_fetch, deadlines_.quiet_after_fetch);
            // Each request extends the quiet time up to the cap. With 200 ms quiet and at most 500
            // ms, a fetch at 0 ends at 200; a request at 150 moves that to 350, and one at 340
            // only to 500.
            return std::min(last_request_ + deadlines_.quiet_after_fetch, fetched_at_ + most);
        }
        default:
            // Already past, so a state without a wait of its own never holds anything up.
            return entered_;
    }
}

void PasteSession::on_sent(const Event& event, State next, Clock::time_point now) {
    switch (event.kind) {
        case Kind::kSent:
            enter(next, now);
            break;
        case Kind::kFocusMoved:
            // Nothing more goes where the user no longer looks.
            end_with(State::kStopped, Failure::kNone, now);
            break;
        case Kind::kNoKey:
            end_with(State::kFailed, Failure::kNoPasteKey, now);
            break;
        default:
            reason_ = event.reason;
            end_with(State::kFailed, Failure::kRefused, now);
            break;
    }
}

void PasteSession::fetched(const Served& served, Clock::time_point now) {
    fetched_at_ = now;
    last_request_ = served.last_request;
    // The state and both times must be set before `deadline` is asked below. If the quiet time has
    // already run out by `now`, the session ends here without another wait.
    enter(State::kQuietAfterFetch, now);
    if (now >= deadline()) end_with(State::kDone, Failure::kNone, now);
}

void PasteSession::on(const Event& event, Clock::time_point now) {
    switch (state_) {
        case State::kLending:
            if (event.kind == Kind::kLent) {
                enter(State::kErasing, now);
            } else {
                // Nothing was lent, so this is the one end that skips kGivingBack.
                reason_ = event.reason;
                failure_ = Failure::kNotLent;
                enter(State::kNotLent, now);
            }
            break;
        case State::kErasing:
            // Set before the outcome is handled, so it stays true when a later step fails and the
            // caller has to restore the shortcut.
            erased_ = event.kind == Kind::kSent;
            on_sent(event, State::kGap, now);
            break;
        case State::kGap:
            enter(State::kPasteKey, now);
            break;
        case State::kPasteKey:
        case State::kSecondPaste:
            // Both fetch limits count from here. A second paste sets it anew and so gets the whole
            // wait again.
            if (event.kind == Kind::kSent) fetch_wait_start_ = now;
            on_sent(event, State::kWaitingForFetch, now);
            break;
        case State::kWaitingForFetch:
        case State::kWaitingWhileUserWaits:
            // A fetch outweighs a request for another format, and both outweigh the clock. With a
            // least wait of 300 ms and a longest of 2000, a user who moved on at 500 ends the
            // paste, one who did not gets another slice, and at 2000 it fails either way.
            if (event.served.fetched) {
                fetched(event.served, now);
            } else if (event.served.other_format_asked) {
                enter(State::kOtherFormatGrace, now);
            } else if (now - fetch_wait_start_ >= deadlines_.longest_fetch_wait ||
                       (now >= fetch_wait_start_ + deadlines_.least_fetch_wait && event.user_moved_on)) {
                end_with(State::kFailed, Failure::kNotFetched, now);
            } else if (now >= fetch_wait_start_ + deadlines_.least_fetch_wait) {
                enter(State::kWaitingWhileUserWaits, now);
            }
            break;
        case State::kOtherFormatGrace:
            if (event.served.fetched) {
                fetched(event.served, now);
            } else if (now < deadline()) {
                // Served to its deadline only; nothing else ends this wait.
            } else if (deadlines_.formats_lifetime.count() > 0 && !pasted_twice_) {
                // A lifetime of zero rules out the second paste, and `pasted_twice_` allows no
                // more than one.
                enter(State::kWaitingForFormatsQuery, now);
            } else {
                end_with(State::kFailed, Failure::kNotFetched, now);
            }
            break;
        case State::kWaitingForFormatsQuery:
            // The program fetched the text late after all: a second paste would insert it twice.
            if (event.served.fetched) {
                fetched(event.served, now);
            } else {
                // A formats query and a wait that ran out both lead here. The flag makes the next
                // grace period without a fetch end in failure instead of a third paste.
                pasted_twice_ = true;
                enter(State::kSecondPaste, now);
            }
            break;
        case State::kQuietAfterFetch:
            // The later time wins, so an event with an older one cannot pull the deadline back.
            last_request_ = std::max(last_request_, event.served.last_request);
            if (now >= deadline()) end_with(State::kDone, Failure::kNone, now);
            break;
        case State::kGivingBack:
            enter(end_, now);
            break;
        case State::kDone:
        case State::kFailed:
        case State::kStopped:
        case State::kNotLent:
            break;
    }
}

PasteSession::Event PasteSession::act(PasteActions& actions) {
    auto delivered = [](const Result<Delivery>& sent) {
        Event event;
        if (!sent) {
            // The error text travels in the event, and `on_sent` keeps it as the reason for the
            // failure.
            event.kind = Kind::kRefused;
            event.reason = sent.error();
        } else {
            event.kind = *sent == Delivery::kSent         ? Kind::kSent
                         : *sent == Delivery::kFocusMoved ? Kind::kFocusMoved
                                                          : Kind::kNoKey;
        }
        return event;
    };
    auto served = [&](ServeUntil what) {
        Event event(Kind::kServed);
        // The result does not say whether the deadline or the awaited request ended the wait; `on`
        // finds out from the flags and the clock.
        event.served = actions.serve(deadline(), what);
        return event;
    };
    switch (state_) {
        case State::kLending: {
            const Result<> lent = actions.lend();
            Event event(lent ? Kind::kLent : Kind::kRefused);
            event.reason = lent.error();
            return event;
        }
        case State::kErasing:
            return delivered(actions.erase());
        case State::kGap:
            actions.pause_until(deadline());
            return Event(Kind::kPaused);
        case State::kPasteKey:
        case State::kSecondPaste:
            // Has to come before the key: done afterwards, it could wipe out a fetch the key had
            // already caused.
            actions.expect_fetch();
            return delivered(actions.press_paste_key());
        case State::kWaitingForFetch:
        case State::kWaitingWhileUserWaits: {
            Event event = served(ServeUntil::kFetchOrOtherFormat);
            // The user is asked about only when nothing was seen and the least wait is over. `on`
            // reads the clock again, so if that limit passes between the two, the flag is still
            // false and the question waits for the next slice.
            if (!event.served.fetched && !event.served.other_format_asked &&
                actions.now() >= fetch_wait_start_ + deadlines_.least_fetch_wait)
                event.user_moved_on = actions.user_moved_on();
            return event;
        }
        case State::kOtherFormatGrace:
            return served(ServeUntil::kFetch);
        case State::kWaitingForFormatsQuery:
            // Queries made before this point must not end the wait, as only a fresh one shows the
            // program reading the list of formats again.
            actions.expect_formats_query();
            return served(ServeUntil::kFetchOrFormatsQuery);
        case State::kQuietAfterFetch:
            return served(ServeUntil::kDeadline);
        case State::kGivingBack:
            actions.give_back();
            return Event(Kind::kGivenBack);
        default:
            return Event();
    }
}

State PasteSession::run(PasteActions& actions) {
    // The first state is not set through `enter`, so its start time is noted here.
    entered_ = actions.now();
    while (!finished()) {
        const Event event = act(actions);
        // The clock is read again because the action itself may have waited.
        on(event, actions.now());
    }
    return state_;
}

}  // namespace brevix::x11
