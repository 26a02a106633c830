/*
 * Runs ClipboardLoan against the in-memory FakeClipboard and wait_for_read() against a scripted
 * clock, so the tests neither touch the system clipboard nor sleep. A loan test fills the fake
 * with a user's copy, lends text, plays the reading program by calling render(), then gives the
 * clipboard back and compares the entries. A request counts as the read only when expect_read()
 * came before it. The remaining tests compare the bytes of the lent text and the moment at which
 * the wait ends.
 */
#include "clipboard_loan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "fake_clipboard.h"
#include "paste_wait.h"

namespace brevix::win32 {
namespace {

using testing::FakeClipboard;

// The fake's format_id() counts up from 0xC000, one id for each new name, so these two would clash
// with a registered name only after 257 others.
constexpr UINT kPng = 0xC101;
constexpr UINT kHtml = 0xC102;

Bytes bytes_of(const char* text) {
    return Bytes(text, text + std::strlen(text));
}

// What a user might have copied from a browser: text, a picture in three forms, a file list and
// a registered format that its owner renders only when asked.
std::vector<FakeClipboard::Entry> users_copy() {
    // The entry rendered on request has to stay last: the byte-for-byte test patches
    // expected.back() to hold what the fake's owner delivers.
    return {
        {CF_UNICODETEXT, {'h', 0, 'i', 0, 0, 0}, false},
        {CF_DIB, bytes_of("BITMAPINFOHEADER+pixels"), false},
        {CF_DIBV5, bytes_of("BITMAPV5HEADER+pixels"), false},
        {kPng, bytes_of("\x89PNG\r\n"), false},
        {CF_HDROP, bytes_of("DROPFILES C:\\a.txt"), false},
        {kHtml, {}, true},
    };
}

class LoanTest : public ::testing::Test {
protected:
    // The wait callback only counts, so retries cost no time and waits_ tells how many there were.
    LoanTest() : loan_(clipboard_, [this](std::chrono::milliseconds) { ++waits_; }) {}

    // A missing mark or one of the wrong size gives 0xFFFFFFFF, which keeps it apart from a mark
    // that is present and holds 0. Looking up an unknown name registers an id but adds no entry.
    DWORD mark(const wchar_t* name) {
        const FakeClipboard::Entry* entry = clipboard_.find(clipboard_.format_id(name));
        if (entry == nullptr || entry->bytes.size() != sizeof(DWORD)) return 0xFFFFFFFF;
        DWORD value = 0;
        std::memcpy(&value, entry->bytes.data(), sizeof(value));
        return value;
    }

    // The order of these members matters: clipboard_ has to exist before loan_ is built on it and
    // is destroyed after it.
    FakeClipboard clipboard_;
    ClipboardLoan loan_;
    int waits_ = 0;
};

TEST_F(LoanTest, LendsTheMarkedTextOnRequestAndGivesEveryFormatBackByteForByte) {
    clipboard_.copy(users_copy());
    ASSERT_TRUE(loan_.lend(U"Dear Sir\nYours"));
    EXPECT_FALSE(clipboard_.is_open);
    // The owner was asked for what it had not rendered yet, while saving.
    EXPECT_EQ(clipboard_.owner_asked, 1);

    // Offered, not written: the program that reads it is seen.
    const FakeClipboard::Entry* text = clipboard_.find(CF_UNICODETEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->on_request);
    EXPECT_EQ(mark(L"ExcludeClipboardContentFromMonitorProcessing"), 0u);
    EXPECT_EQ(mark(L"CanIncludeInClipboardHistory"), 0u);
    EXPECT_EQ(mark(L"CanUploadToCloudClipboard"), 0u);
    // Lending empties the clipboard, so from here until give_back() the user's formats exist only
    // in what the loan saved.
    EXPECT_EQ(clipboard_.find(CF_DIB), nullptr);

    loan_.expect_read();
    EXPECT_FALSE(loan_.was_read());
    // Stands for the system asking the owner for an offered format. The loan then writes the real
    // bytes over the promise, which is why the next find() sees them.
    loan_.render(CF_UNICODETEXT);
    EXPECT_TRUE(loan_.was_read());
    EXPECT_EQ(clipboard_.find(CF_UNICODETEXT)->bytes, ClipboardLoan::unicode_text(U"Dear Sir\nYours"));

    ASSERT_TRUE(loan_.give_back());
    EXPECT_FALSE(clipboard_.is_open);
    std::vector<FakeClipboard::Entry> expected = users_copy();
    // Saving read the promised format, and the fake's read() turned it into the bytes "rendered".
    // It therefore comes back as plain data and no longer as a promise.
    expected.back().bytes = bytes_of("rendered");
    expected.back().on_request = false;
    ASSERT_EQ(clipboard_.entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(clipboard_.entries[i].format, expected[i].format) << i;
        EXPECT_EQ(clipboard_.entries[i].bytes, expected[i].bytes) << i;
        EXPECT_FALSE(clipboard_.entries[i].on_request) << i;
    }
}

TEST_F(LoanTest, AnEmptyClipboardComesBackEmpty) {
    ASSERT_TRUE(loan_.lend(U"x"));
    // Puts real text on the clipboard first, so giving back has to remove both that and the marks
    // although there are no saved formats to restore.
    loan_.render(CF_UNICODETEXT);
    ASSERT_TRUE(loan_.give_back());
    EXPECT_TRUE(clipboard_.entries.empty());
}

TEST_F(LoanTest, ARequestBeforeThePasteKeyIsNotTakenForTheRead) {
    ASSERT_TRUE(loan_.lend(U"x"));
    loan_.render(CF_UNICODETEXT);
    EXPECT_FALSE(loan_.was_read());
    loan_.expect_read();
    loan_.render(CF_TEXT);
    EXPECT_FALSE(loan_.was_read()) << "only the offered format counts";
}

TEST_F(LoanTest, AHeldClipboardIsTriedAgainBrieflyThenLeftAsItWas) {
    clipboard_.copy(users_copy());
    // Opens 1 to 3 fail and the fourth succeeds, with one wait after each failure: 4 opens, 3
    // waits. The exact 4 also shows that saving and offering happen within a single open.
    clipboard_.busy_opens = 3;
    ASSERT_TRUE(loan_.lend(U"x"));
    EXPECT_EQ(clipboard_.opens, 4);
    EXPECT_EQ(waits_, 3);
    ASSERT_TRUE(loan_.give_back());

    clipboard_.copy(users_copy());
    clipboard_.busy_opens = 1000;
    const Result<> lent = loan_.lend(U"x");
    EXPECT_FALSE(lent);
    EXPECT_FALSE(lent.error().empty());
    // The fake's counter is not reset between the two loans, so the bound covers the earlier opens
    // as well.
    EXPECT_LT(clipboard_.opens, 4 + 20) << "gives up after a few tries";
    EXPECT_FALSE(loan_.lent());
    // A loan that never got the clipboard open must not have emptied it.
    ASSERT_EQ(clipboard_.entries.size(), users_copy().size());
    EXPECT_EQ(clipboard_.find(CF_DIB)->bytes, bytes_of("BITMAPINFOHEADER+pixels"));
}

TEST_F(LoanTest, WhatTheUserCopiedDuringThePasteStays) {
    clipboard_.copy(users_copy());
    ASSERT_TRUE(loan_.lend(U"x"));
    // copy() clears the fake's ownership flag, as when another program takes the clipboard over.
    // give_back() still reports success but must not restore the saved formats over the newer
    // copy.
    clipboard_.copy({{CF_UNICODETEXT, {'n', 0, 0, 0}, false}});
    ASSERT_TRUE(loan_.give_back());
    ASSERT_EQ(clipboard_.entries.size(), 1u);
    EXPECT_EQ(clipboard_.entries[0].bytes, (Bytes{'n', 0, 0, 0}));
}

// The expected bytes are UTF-16, low byte first, with two zero bytes at the end. U+1F642 becomes
// the units D83D DE42 and so the bytes 3D D8 42 DE 00 00. A line end that is already "\r\n" gets
// no second "\r", and empty text still gives the two zero bytes.
TEST(UnicodeText, LinesEndInCrLfAndSurrogatePairsAreKept) {
    struct Case {
        std::u32string text;
        std::vector<char16_t> units;
    };
    const Case cases[] = {
        {U"a\nb", {u'a', u'\r', u'\n', u'b'}},
        {U"a\r\nb", {u'a', u'\r', u'\n', u'b'}},
        {U"\t\u20ac", {u'\t', 0x20AC}},
        {U"\U0001F642", {0xD83D, 0xDE42}},
        {U"", {}},
    };
    for (const Case& c : cases) {
        Bytes expected;
        for (char16_t unit : c.units) {
            expected.push_back(static_cast<unsigned char>(unit & 0xFF));
            expected.push_back(static_cast<unsigned char>(unit >> 8));
        }
        expected.push_back(0);
        expected.push_back(0);
        EXPECT_EQ(ClipboardLoan::unicode_text(c.text), expected);
    }
}

// A clock that the wait itself moves on.
struct WaitScript {
    // Starts at the clock's epoch, so elapsed() is simply the sum of all waits so far.
    std::chrono::steady_clock::time_point now{};
    // Counted from the start of the wait; a negative value means that the event never happens.
    std::chrono::milliseconds read_at{-1};
    std::chrono::milliseconds moved_on_at{-1};
    std::chrono::milliseconds elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now -
                                                                     std::chrono::steady_clock::time_point{});
    }
    // The callbacks hold a pointer to this script, so it must stay in place and outlive the
    // signals it returns.
    PasteWaitSignals signals() {
        PasteWaitSignals s;
        s.read = [this] { return read_at.count() >= 0 && elapsed() >= read_at; };
        s.user_moved_on = [this] { return moved_on_at.count() >= 0 && elapsed() >= moved_on_at; };
        // Time moves only here, so the code under test reaches its deadline only by calling
        // wait().
        s.wait = [this](std::chrono::milliseconds ms) { now += ms; };
        s.now = [this] { return now; };
        return s;
    }
};

TEST(PasteWait, WaitsAtLeastASecondThenWhileTheUserWaitsUpToFifteen) {
    using std::chrono::milliseconds;
    struct Case {
        milliseconds read_at;
        milliseconds moved_on_at;
        bool read;
        milliseconds ends_near;
    };
    // A read ends the wait at once, even at 700 ms when the user moved on at 0. Moving on ends it
    // only from 1000 ms, and 15000 ms ends it in any case, so a read at 20000 comes too late.
    const Case cases[] = {
        {milliseconds(30), milliseconds(-1), true, milliseconds(30)},
        // Typing on at once does not cut the first second short.
        {milliseconds(-1), milliseconds(0), false, milliseconds(1000)},
        {milliseconds(700), milliseconds(0), true, milliseconds(700)},
        {milliseconds(5000), milliseconds(-1), true, milliseconds(5000)},
        {milliseconds(-1), milliseconds(3000), false, milliseconds(3000)},
        {milliseconds(-1), milliseconds(-1), false, milliseconds(15000)},
        {milliseconds(20000), milliseconds(-1), false, milliseconds(15000)},
    };
    for (const Case& c : cases) {
        WaitScript script;
        script.read_at = c.read_at;
        script.moved_on_at = c.moved_on_at;
        EXPECT_EQ(wait_for_read(script.signals()), c.read)
            << c.read_at.count() << " " << c.moved_on_at.count();
        // The wait may overshoot its end by less than 20 ms, which also limits how coarse its
        // polling steps can be.
        EXPECT_GE(script.elapsed(), c.ends_near);
        EXPECT_LT(script.elapsed(), c.ends_near + milliseconds(20));
    }
}

}  // namespace
}  // namespace brevix::win32
