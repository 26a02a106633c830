#include "win32_service.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "edit_window.h"
#include "injection_tag.h"
#include "user_keyboard.h"
#include "user_mouse.h"

namespace brevix::win32 {
namespace {

using testing::click_on;
using testing::EditWindow;
using testing::send_key;
using testing::send_keys;

// Threads of this process; the service's own come and go with it.
int thread_count() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    int count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    }
    CloseHandle(snapshot);
    return count;
}

// The report comes after SendInput returns, so the text can be there a moment before the count.
bool count_reaches(const std::atomic<int>& count, int expected) {
    for (int waited = 0; waited < 5000 && count.load() != expected; waited += 10) EditWindow::pump(10);
    return count.load() == expected;
}

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window_.ready());
        const Result<> started = service_.start();
        ASSERT_TRUE(started.ok()) << started.error();
        ASSERT_TRUE(service_.start().ok()) << "a second start succeeds at once";
        service_.register_abbreviation(
            U"addr", [] { return std::u32string(U"12 Main St\nSpringfield"); },
            [this] {
                report_thread_ = GetCurrentThreadId();
                ++expansions_;
            });
        // Whatever the reader has seen so far ends here, so it cannot be taken for a typed word.
        service_.register_abbreviation(
            U"zq", [] { return std::u32string(U"done"); }, nullptr);
    }

    EditWindow window_;
    Win32AbbreviationService service_;
    std::atomic<int> expansions_{0};
    std::atomic<DWORD> report_thread_{0};
};

TEST_F(ServiceTest, ForeignInjectedInputExpandsAndReportsOnItsOwnThread) {
    ASSERT_TRUE(send_keys(U"addr ", 0));
    EXPECT_TRUE(window_.wait_for_text(U"12 Main St\nSpringfield "));
    EXPECT_TRUE(count_reaches(expansions_, 1));
    EXPECT_NE(report_thread_.load(), 0u);
    EXPECT_NE(report_thread_.load(), GetCurrentThreadId());
}

TEST_F(ServiceTest, OwnTaggedInputIsNotReadAsTyping) {
    ASSERT_TRUE(send_keys(U"addr", kInjectionTag));
    // The word was not seen, so this space ends nothing; the sentinel shows the reader got this far.
    ASSERT_TRUE(send_keys(U" zq ", 0));
    EXPECT_TRUE(window_.wait_for_text(U"addr done "));
    EXPECT_EQ(expansions_.load(), 0);
}

TEST_F(ServiceTest, ClickAndRemovalStopExpansion) {
    ASSERT_TRUE(send_keys(U"ad", 0));
    ASSERT_TRUE(window_.wait_for_text(U"ad"));
    ASSERT_TRUE(click_on(window_.edit()));
    ASSERT_TRUE(send_keys(U"dr zq ", 0));
    EXPECT_TRUE(window_.wait_for_text(U"addr done "));

    service_.remove_all();
    ASSERT_TRUE(send_keys(U"addr zq ", 0));
    EXPECT_TRUE(window_.wait_for_text(U"addr done addr zq "));
    EXPECT_EQ(expansions_.load(), 0);
}

TEST_F(ServiceTest, NewFocusStartsANewWord) {
    ASSERT_TRUE(send_keys(U"ad", 0));
    ASSERT_TRUE(window_.wait_for_text(U"ad"));
    EditWindow other;
    ASSERT_TRUE(other.ready());
    ASSERT_TRUE(send_keys(U"dr zq ", 0));
    EXPECT_TRUE(other.wait_for_text(U"dr done "));
    EXPECT_EQ(window_.text(), U"ad");
    EXPECT_EQ(expansions_.load(), 0);
}

// The ending key fires on its press: the text is there while Space is still held, and a key that goes
// down before Space comes up (a fast typist's rollover) neither undoes nor repeats the expansion.
TEST_F(ServiceTest, ExpandsOnTheEndingKeysPressAndSurvivesRollover) {
    ASSERT_TRUE(send_keys(U"addr", 0));
    ASSERT_TRUE(window_.wait_for_text(U"addr"));
    ASSERT_TRUE(send_key(VK_SPACE, false));
    EXPECT_TRUE(window_.wait_for_text(U"12 Main St\nSpringfield "));
    EXPECT_TRUE(count_reaches(expansions_, 1));
    ASSERT_TRUE(send_key('X', false));
    ASSERT_TRUE(send_key(VK_SPACE, true));
    ASSERT_TRUE(send_key('X', true));
    ASSERT_TRUE(send_keys(U" zq ", 0));
    EXPECT_TRUE(window_.wait_for_text(U"12 Main St\nSpringfield x done "));
    EXPECT_EQ(expansions_.load(), 1);
}

// Keys in the same burst as the ending key (a fast typist, a tool) land after the text, not inside
// what is erased.
TEST_F(ServiceTest, KeysRightAfterTheEndingKeyComeAfterTheText) {
    ASSERT_TRUE(send_keys(U"addr next zq "));
    EXPECT_TRUE(window_.wait_for_text(U"12 Main St\nSpringfield next done "));
    EXPECT_TRUE(count_reaches(expansions_, 1));
}

// Keys typed while a text goes in are held and go out a word at a time, each read before the next:
// the words are cut where a shortcut may end, punctuation marks included when they end shortcuts.
TEST_F(ServiceTest, HeldKeysAreCutIntoWordsByTheKeysThatEndAShortcut) {
    service_.register_abbreviation(
        U"btw", [] { return std::u32string(U"by the way"); }, nullptr);
    service_.register_abbreviation(
        U"thx", [] { return std::u32string(U"thanks"); }, nullptr);
    constexpr EndingKeySet kWithMarks{true, true, true, true};
    constexpr EndingKeySet kSpaceOnly{true, false, false, false};
    struct Case {
        const char* name;
        EndingKeySet settings;
        EndingKeySet program_rule;
        std::u32string typed;
        std::u32string expected;
    };
    const Case cases[] = {
        {"marks end shortcuts", kWithMarks, EndingKeySet::any(), U"addr btw. thx, zq ",
         U"12 Main St\nSpringfield by the way. thanks, done "},
        {"marks typed with Shift", kWithMarks, EndingKeySet::any(), U"addr btw! thx? zq ",
         U"12 Main St\nSpringfield by the way! thanks? done "},
        {"marks not chosen stay in the word", EndingKeySet{}, EndingKeySet::any(), U"addr btw. thx, zq ",
         U"12 Main St\nSpringfield btw. thx, done "},
        {"a program's rule leaves Space alone", kWithMarks, kSpaceOnly, U"addr btw; thx: zq ",
         U"12 Main St\nSpringfield btw; thx: done "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service_.set_ending_keys(c.settings);
        service_.set_insert_choice([&c](const std::wstring&) {
            InsertChoice choice;
            choice.ending_keys = c.program_rule;
            return choice;
        });
        // A window of its own: a new word, and the program's rule looked up afresh.
        EditWindow window;
        ASSERT_TRUE(window.ready());
        // In one go: all after "addr " is held while its text goes in.
        ASSERT_TRUE(send_keys(c.typed, 0));
        const bool arrived = window.wait_for_text(c.expected);
        std::string seen;
        for (char32_t ch : window.text()) seen.push_back(ch < 0x80 ? static_cast<char>(ch) : '?');
        EXPECT_TRUE(arrived) << seen;
    }
}

// Off is off: stop removes the hooks and ends the service's threads; start watches anew.
TEST_F(ServiceTest, StopEndsItsThreadsAndStartWatchesAnew) {
    service_.stop();
    const int stopped = thread_count();
    ASSERT_TRUE(send_keys(U"addr ", 0));
    ASSERT_TRUE(window_.wait_for_text(U"addr "));

    const Result<> started = service_.start();
    ASSERT_TRUE(started.ok()) << started.error();
    // A hook thread and a reader thread.
    EXPECT_EQ(thread_count(), stopped + 2);
    service_.register_abbreviation(
        U"addr", [] { return std::u32string(U"here"); }, [this] { ++expansions_; });
    ASSERT_TRUE(send_keys(U"addr ", 0));
    EXPECT_TRUE(window_.wait_for_text(U"addr here "));
    EXPECT_TRUE(count_reaches(expansions_, 1));

    service_.stop();
    EXPECT_EQ(thread_count(), stopped);
    ASSERT_TRUE(send_keys(U"addr ", 0));
    EXPECT_TRUE(window_.wait_for_text(U"addr here addr "));
    EXPECT_EQ(expansions_.load(), 1);
}

TEST(ServiceBlocked, TypingThatWindowsRefusesIsReportedAndNotCounted) {
    EditWindow window;
    ASSERT_TRUE(window.ready());
    std::atomic<int> attempts{0};
    std::atomic<int> expansions{0};
    std::mutex mutex;
    std::string problem;
    HANDLE reported = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Win32AbbreviationService service(
        [&](std::size_t erase, std::u32string_view text, const std::vector<WORD>&) {
            EXPECT_EQ(erase, 5u);
            EXPECT_EQ(text, U"12 Main St ");
            ++attempts;
            return false;
        });
    service.set_problem_report([&](const std::string& description) {
        std::lock_guard lock(mutex);
        problem = description;
        SetEvent(reported);
    });
    const Result<> started = service.start();
    ASSERT_TRUE(started.ok()) << started.error();
    service.register_abbreviation(
        U"addr", [] { return std::u32string(U"12 Main St"); }, [&] { ++expansions; });

    ASSERT_TRUE(send_keys(U"addr ", 0));
    EXPECT_TRUE(window.wait_for_text(U"addr "));
    ASSERT_EQ(WaitForSingleObject(reported, 5000), WAIT_OBJECT_0);
    CloseHandle(reported);
    EXPECT_EQ(attempts.load(), 1);
    EXPECT_EQ(expansions.load(), 0);
    std::lock_guard lock(mutex);
    EXPECT_EQ(
        problem.rfind("Brevix cannot type into this program: it runs with higher rights than Brevix", 0), 0u)
        << problem;
}

// Counts key presses by where they came from; called while this thread pumps its messages.
std::atomic<int> g_user_presses{0};
std::atomic<int> g_foreign_injected_presses{0};

LRESULT CALLBACK count_presses(int code, WPARAM wparam, LPARAM lparam) {
    const auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam);
    if (code == HC_ACTION && (event->flags & LLKHF_UP) == 0 && event->dwExtraInfo != kInjectionTag) {
        ++((event->flags & LLKHF_INJECTED) != 0 ? g_foreign_injected_presses : g_user_presses);
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

TEST_F(ServiceTest, UserTypingExpandsWithLineBreak) {
    HHOOK counter = SetWindowsHookExW(WH_KEYBOARD_LL, count_presses, GetModuleHandleW(nullptr), 0);
    ASSERT_NE(counter, nullptr);
    std::string error;
    ASSERT_TRUE(testing::type_as_user("addr ", error)) << error;
    EXPECT_TRUE(window_.wait_for_text(U"12 Main St\nSpringfield "));
    EXPECT_TRUE(count_reaches(expansions_, 1));
    UnhookWindowsHookEx(counter);
    // The keys came as from a keyboard, not as injected input.
    EXPECT_EQ(g_user_presses.load(), 5);
    EXPECT_EQ(g_foreign_injected_presses.load(), 0);
}

}  // namespace
}  // namespace brevix::win32
