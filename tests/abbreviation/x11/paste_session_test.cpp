/*
 * Runs PasteSession against a scripted X server and checks when the clipboard is given back, how
 * the session ends and which states it passes. ScriptedPaste stands in for the PasteActions that
 * the session calls, and keeps a clock that moves only when the session pauses or serves, so waits
 * of many seconds take no real time and the moments come out exact. A sent paste key queues the
 * program's scripted requests, serve plays them back in order of time, and give_back ends their
 * effect. Tables of cases then compare the recorded moments with sums of the deadlines.
 */
#include "abbreviation/x11/paste_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace brevix::x11 {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using State = PasteSession::State;
using Failure = PasteSession::Failure;

// Each kind sets one flag in serve: the text was read, some other format was read, or the list of
// formats was asked for.
enum class Request { kFetch, kOtherFormat, kFormatsQuery };
// What a program asks of the clipboard after one paste key, each request that long after the key.
using Reaction = std::vector<std::pair<milliseconds, Request>>;

// The X server side of a paste on a clock of its own: a program that answers each paste key with its
// reaction, a user who moves on at some moment, and the clipboard's lending and giving back.
class ScriptedPaste final : public PasteActions {
public:
    // The first entry answers the first paste key that was sent, the second the next one. A key
    // beyond the last entry gets no requests at all.
    std::vector<Reaction> reactions;
    // Counted from the start of the session and not from the paste key. Unset means that the user
    // never moves on.
    std::optional<milliseconds> user_moves_on_at;
    Result<> lend_result;
    Result<Delivery> erase_result = Delivery::kSent;
    Result<Delivery> paste_result = Delivery::kSent;

    // What was seen, in milliseconds since the session began.
    std::optional<milliseconds> erased_at;
    // Only keys that were sent are noted, so the size is also the index of the next reaction.
    std::vector<milliseconds> paste_keys_at;
    // A list and not one moment, so that giving back twice would show.
    std::vector<milliseconds> given_back_at;

    Clock::time_point now() override { return now_; }
    Result<> lend() override { return lend_result; }
    Result<Delivery> erase() override {
        // Noted before the result is known, so a refused erase counts as an attempt too.
        erased_at = since_start();
        return erase_result;
    }
    // The later of the two is taken, since a moment already past must not turn the clock back.
    void pause_until(Clock::time_point until) override { now_ = std::max(now_, until); }
    void expect_fetch() override {
        // Both flags go, so that another format read after the first paste is not mistaken for an
        // answer to the second.
        fetched_ = false;
        other_format_ = false;
    }
    void expect_formats_query() override { formats_ = false; }
    Result<Delivery> press_paste_key() override {
        // The result is tested before it is read, as a failed one holds no Delivery. A key that
        // was not sent causes no requests.
        if (paste_result && *paste_result == Delivery::kSent) {
            const std::size_t index = paste_keys_at.size();
            paste_keys_at.push_back(since_start());
            if (index < reactions.size()) {
                for (const auto& [after, request] : reactions[index])
                    pending_.push_back({now_ + after, request});
                // serve looks only at the front, so the earliest request has to be there, also
                // when some are left over from an earlier paste.
                std::sort(pending_.begin(), pending_.end(),
                          [](const Pending& a, const Pending& b) { return a.at < b.at; });
            }
        }
        return paste_result;
    }
    Served serve(Clock::time_point until, ServeUntil what) override {
        // Stops at the request that brings what is waited for, so the clock stays at that moment.
        // Requests after until remain queued for a later call.
        while (!done(what) && !pending_.empty() && pending_.front().at <= until) {
            const Pending next = pending_.front();
            pending_.erase(pending_.begin());
            // A request that fell due during a pause is answered now, not in the past.
            now_ = std::max(now_, next.at);
            last_request_ = now_;
            // Once the clipboard is given back, a request still counts as the last one seen but no
            // longer sets a flag.
            if (!lent_) continue;
            if (next.request == Request::kFetch) fetched_ = true;
            if (next.request == Request::kOtherFormat) other_format_ = true;
            if (next.request == Request::kFormatsQuery) formats_ = true;
        }
        // Waiting in vain uses up the whole time, as a real wait would.
        if (!done(what)) now_ = std::max(now_, until);
        return Served{fetched_, other_format_, formats_, last_request_};
    }
    bool user_moved_on() override { return user_moves_on_at && since_start() >= *user_moves_on_at; }
    void give_back() override {
        given_back_at.push_back(since_start());
        lent_ = false;
    }

private:
    struct Pending {
        Clock::time_point at;
        Request request;
    };
    // The time is left empty, so the answer here rests on the three flags alone.
    bool done(ServeUntil what) const { return reached(Served{fetched_, other_format_, formats_, {}}, what); }
    milliseconds since_start() const { return std::chrono::duration_cast<milliseconds>(now_ - start_); }

    // An hour past the clock's zero, so a last_request_ that was never set lies before the whole
    // session. It must be declared before now_, which is initialised from it.
    const Clock::time_point start_ = Clock::time_point{} + 1h;
    Clock::time_point now_ = start_;
    std::vector<Pending> pending_;
    bool lent_ = true;
    bool fetched_ = false;
    bool other_format_ = false;
    bool formats_ = false;
    Clock::time_point last_request_{};
};

// Both ends count: every(20ms, 5s, fetch) makes 250 requests, at 20, 40 and so on up to 5000 ms.
// step must be above zero or the loop would not end.
Reaction every(milliseconds step, milliseconds until, Request request) {
    Reaction reaction;
    for (milliseconds at = step; at <= until; at += step) reaction.push_back({at, request});
    return reaction;
}

// Starts from the defaults, so a case names only the deadline it is about.
Deadlines with(auto change) {
    Deadlines deadlines;
    change(deadlines);
    return deadlines;
}

TEST(PasteSession, GivesTheClipboardBackOnceTheProgramIsQuietAndWaitsAsLongAsTheUserForAFetch) {
    const Deadlines standard;
    // The second read comes 60 ms after the first. The default quiet time of 30 ms is over by
    // then, while 250 ms spans it and starts again from that read.
    const Deadlines chromium = with([](Deadlines& d) { d.quiet_after_fetch = 250ms; });
    // A lifetime above zero is what allows a second paste.
    const Deadlines office = with([](Deadlines& d) { d.formats_lifetime = 2100ms; });
    const auto fetch = Request::kFetch;
    const auto other = Request::kOtherFormat;
    const auto formats = Request::kFormatsQuery;
    struct Case {
        const char* what;
        Deadlines deadlines;
        std::vector<Reaction> reactions;
        std::optional<milliseconds> user_moves_on_at;
        State end;
        Failure failure;
        std::size_t paste_keys;
        // Since the session began; the erase is at 0 and the first paste key after the gap, at 15.
        milliseconds given_back_at;
    };
    // The sums follow the session's waits. For another format without a query, the key goes out at
    // 15 and the read comes at 20. The grace of 300 ends at 320, the list expires 2100 later, and
    // the second key goes out at 2420. Its fetch at 2425 and 30 ms of quiet give 2455. Where the
    // user moves on at 3s, the session learns of it only by asking user_moved_on, so it ends at
    // 3015 and not at 3000.
    const Case cases[] = {
        {"one read", standard, {{{5ms, fetch}}}, {}, State::kDone, Failure::kNone, 1, 15ms + 5ms + 30ms},
        {"a second read 60 ms later, as Chromium does, is cut off by the default quiet time",
         standard,
         {{{5ms, fetch}, {65ms, fetch}}},
         {},
         State::kDone,
         Failure::kNone,
         1,
         15ms + 5ms + 30ms},
        {"and waited for with a longer quiet time",
         chromium,
         {{{5ms, fetch}, {65ms, fetch}}},
         {},
         State::kDone,
         Failure::kNone,
         1,
         15ms + 65ms + 250ms},
        {"a program that keeps asking gets the clipboard back a second after its fetch",
         standard,
         {every(20ms, 5s, fetch)},
         {},
         State::kDone,
         Failure::kNone,
         1,
         15ms + 20ms + 1000ms},
        {"a late fetch is waited for while the user waits",
         standard,
         {{{9s, fetch}}},
         {},
         State::kDone,
         Failure::kNone,
         1,
         15ms + 9s + 30ms},
        {"the wait ends at the least wait when the user has moved on before it",
         standard,
         {{}},
         400ms,
         State::kFailed,
         Failure::kNotFetched,
         1,
         15ms + 1000ms},
        {"or when the user moves on after it",
         standard,
         {{}},
         3s,
         State::kFailed,
         Failure::kNotFetched,
         1,
         3s + 15ms},
        {"and at the longest wait when the user never does",
         standard,
         {{}},
         {},
         State::kFailed,
         Failure::kNotFetched,
         1,
         15ms + 15s},
        {"another format, then a format query: pasted again",
         office,
         {{{5ms, other}, {1500ms, formats}}, {{5ms, fetch}}},
         {},
         State::kDone,
         Failure::kNone,
         2,
         15ms + 1500ms + 5ms + 30ms},
        {"another format and no query: pasted again once the list has expired",
         office,
         {{{5ms, other}}, {{5ms, fetch}}},
         {},
         State::kDone,
         Failure::kNone,
         2,
         15ms + 5ms + 300ms + 2100ms + 5ms + 30ms},
        {"another format, then the text within the grace: no second paste",
         office,
         {{{5ms, other}, {100ms, fetch}}},
         {},
         State::kDone,
         Failure::kNone,
         1,
         15ms + 100ms + 30ms},
        {"another format, then the text late while waiting for the query: no second paste",
         office,
         {{{5ms, other}, {1000ms, fetch}}},
         {},
         State::kDone,
         Failure::kNone,
         1,
         15ms + 1000ms + 30ms},
        {"another format twice: given up after the second paste",
         office,
         {{{5ms, other}}, {{5ms, other}}},
         {},
         State::kFailed,
         Failure::kNotFetched,
         2,
         15ms + 5ms + 300ms + 2100ms + 5ms + 300ms},
        {"another format from a program without a list lifetime: no second paste",
         standard,
         {{{5ms, other}, {1500ms, formats}}},
         {},
         State::kFailed,
         Failure::kNotFetched,
         1,
         15ms + 5ms + 300ms},
    };
    for (const auto& c : cases) {
        ScriptedPaste paste;
        paste.reactions = c.reactions;
        paste.user_moves_on_at = c.user_moves_on_at;
        PasteSession session(c.deadlines);
        EXPECT_EQ(session.run(paste), c.end) << c.what;
        EXPECT_EQ(session.failure(), c.failure) << c.what;
        // An erased_at that was never set does not equal 0ms, so this also shows that the erase
        // took place.
        EXPECT_EQ(paste.erased_at, 0ms) << c.what;
        ASSERT_EQ(paste.paste_keys_at.size(), c.paste_keys) << c.what;
        EXPECT_EQ(paste.paste_keys_at[0], 15ms) << c.what;
        // Exactly once on every path, since a second time could disturb a clipboard that is no
        // longer the session's to return.
        ASSERT_EQ(paste.given_back_at.size(), 1u) << c.what;
        EXPECT_EQ(paste.given_back_at[0], c.given_back_at) << c.what;
    }
}

// Each row lets one step go wrong. Once the clipboard was lent it must come back, whatever stopped
// the paste. A moved focus ends in kStopped with no failure, while a refusal ends in kFailed and
// carries the server's text as its reason.
TEST(PasteSession, WhatCannotBeSentEndsThePasteWithTheClipboardGivenBack) {
    struct Case {
        const char* what;
        Result<> lent;
        Result<Delivery> erased;
        Result<Delivery> pasted;
        State end;
        Failure failure;
        std::size_t given_back;
        std::string reason;
        // Whether the shortcut is gone, so that a failure must type it back.
        bool shortcut_gone;
    };
    const Case cases[] = {
        {"the clipboard cannot be lent: nothing is sent", fail("stuck owner"), Delivery::kSent,
         Delivery::kSent, State::kNotLent, Failure::kNotLent, 0, "stuck owner", false},
        {"the focus moved before the erase",
         {},
         Delivery::kFocusMoved,
         Delivery::kSent,
         State::kStopped,
         Failure::kNone,
         1,
         "",
         false},
        {"the server refused the erase",
         {},
         fail("BadValue"),
         Delivery::kSent,
         State::kFailed,
         Failure::kRefused,
         1,
         "BadValue",
         false},
        {"the focus moved before the paste key",
         {},
         Delivery::kSent,
         Delivery::kFocusMoved,
         State::kStopped,
         Failure::kNone,
         1,
         "",
         true},
        {"no key pastes there",
         {},
         Delivery::kSent,
         Delivery::kNoKey,
         State::kFailed,
         Failure::kNoPasteKey,
         1,
         "",
         true},
        {"the server refused the paste key",
         {},
         Delivery::kSent,
         fail("BadAccess"),
         State::kFailed,
         Failure::kRefused,
         1,
         "BadAccess",
         true},
    };
    for (const auto& c : cases) {
        ScriptedPaste paste;
        paste.lend_result = c.lent;
        paste.erase_result = c.erased;
        paste.paste_result = c.pasted;
        PasteSession session{Deadlines{}};
        EXPECT_EQ(session.run(paste), c.end) << c.what;
        EXPECT_EQ(session.failure(), c.failure) << c.what;
        EXPECT_EQ(paste.given_back_at.size(), c.given_back) << c.what;
        EXPECT_EQ(session.reason(), c.reason) << c.what;
        EXPECT_EQ(session.erased(), c.shortcut_gone) << c.what;
        // This asks the actions and not the session: erased() is also false after a refused erase,
        // but here the erase must not even be tried.
        if (!c.lent) {
            EXPECT_FALSE(paste.erased_at) << c.what;
        }
    }
}

TEST(PasteSession, WalksTheStatesOfASecondPasteInOrder) {
    ScriptedPaste paste;
    // The query comes 700 ms after the key, past the grace that ends at 5 + 300, so the walk has
    // to pass through kWaitingForFormatsQuery.
    paste.reactions = {{{5ms, Request::kOtherFormat}, {700ms, Request::kFormatsQuery}},
                       {{5ms, Request::kFetch}}};
    PasteSession session(with([](Deadlines& d) { d.formats_lifetime = 2100ms; }));
    session.run(paste);
    // The second paste does not go back to the erase or the gap, because the shortcut is already
    // gone. It leads straight to another wait for the fetch.
    const std::vector<State> expected = {
        State::kLending,
        State::kErasing,
        State::kGap,
        State::kPasteKey,
        State::kWaitingForFetch,
        State::kOtherFormatGrace,
        State::kWaitingForFormatsQuery,
        State::kSecondPaste,
        State::kWaitingForFetch,
        State::kQuietAfterFetch,
        State::kGivingBack,
        State::kDone,
    };
    // The names serve only the failure message, where bare enum values would say little.
    std::string walked;
    for (State state : session.history()) walked += std::string(name_of(state)) + ", ";
    EXPECT_EQ(session.history(), expected) << walked;
}

}  // namespace
}  // namespace brevix::x11
