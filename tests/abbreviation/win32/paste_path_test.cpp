/*
 * Drives the running service against real edit windows with injected keys and checks how an
 * expansion reaches the field: pasted, typed in pieces, or held back while an input method
 * composes. The paste tests subclass the edit control and note the clipboard marks in globals at
 * WM_PASTE. The typing tests hand the service a typist that forwards to the real one and lets the
 * test act in mid-expansion. Callbacks arrive on service threads, so counts are atomic and lists
 * are locked.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <imm.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "clipboard_snapshot.h"
#include "edit_window.h"
#include "ime_state.h"
#include "shown_text.h"
#include "typist.h"
#include "user_keyboard.h"
#include "user_mouse.h"
#include "win32_service.h"

namespace brevix::win32 {
namespace {

using testing::click_on;
using testing::ClipboardSnapshot;
using testing::EditWindow;
using testing::send_key;
using testing::send_keys;
using testing::shown;

// What the target program saw when it came to paste: the marks and the owner's text.
struct AtPaste {
    // The marks start at a value other than the 0 the tests expect, so a paste that never reached
    // the window cannot pass for a marked one.
    long long monitors = -9;
    long long history = -9;
    long long cloud = -9;
    int pastes = 0;
};
AtPaste g_at_paste;
WNDPROC g_edit_proc = nullptr;
bool g_refuse_paste = false;

// The marks are read inside WM_PASTE because the text is on the clipboard then; later the user's
// contents are back. A window procedure carries no test object, so the results go into globals.
LRESULT CALLBACK watch_paste(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PASTE) {
        ++g_at_paste.pastes;
        g_at_paste.monitors = testing::clipboard_dword(L"ExcludeClipboardContentFromMonitorProcessing");
        g_at_paste.history = testing::clipboard_dword(L"CanIncludeInClipboardHistory");
        g_at_paste.cloud = testing::clipboard_dword(L"CanUploadToCloudClipboard");
        // Returning here keeps the message from the edit control, so it does not read the
        // clipboard, though the paste is still counted.
        if (g_refuse_paste) return 0;
    }
    return CallWindowProcW(g_edit_proc, window, message, wparam, lparam);
}

class PastePath : public ::testing::Test {
protected:
    // The globals outlive a fixture, so they are reset for each test before the window procedure
    // is swapped. The problem report is set before start, so that early problems are collected
    // too.
    void SetUp() override {
        ASSERT_TRUE(window_.ready());
        g_at_paste = {};
        g_refuse_paste = false;
        g_edit_proc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window_.edit(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watch_paste)));
        service_.set_problem_report([this](const std::string& description) {
            std::lock_guard lock(mutex_);
            problems_.push_back(description);
        });
        const Result<> started = service_.start();
        ASSERT_TRUE(started.ok()) << started.error();
    }
    // Stops before the members go: expansions_, mutex_ and problems_ are declared after service_
    // and so destroyed before it, while its callbacks use them.
    void TearDown() override { service_.stop(); }

    void expand_to(std::u32string text) {
        service_.register_abbreviation(
            U"addr", [text] { return text; }, [this] { ++expansions_; });
    }
    // Pumps in steps of 10 ms for up to 5 seconds. It waits for the exact count, so one expansion
    // too many uses up the time and fails like one too few.
    bool expansions_reach(int expected) {
        for (int waited = 0; waited < 5000 && expansions_.load() != expected; waited += 10)
            EditWindow::pump(10);
        return expansions_.load() == expected;
    }
    std::vector<std::string> problems() {
        std::lock_guard lock(mutex_);
        return problems_;
    }
    // The user's contents come back once the target has read the text.
    std::string clipboard_change_from(const ClipboardSnapshot& before) {
        std::string difference;
        for (int waited = 0; waited < 3000; waited += 20) {
            EditWindow::pump(20);
            difference = before.difference(ClipboardSnapshot::take());
            if (difference.empty()) break;
        }
        return difference;
    }

    EditWindow window_;
    Win32AbbreviationService service_;
    std::atomic<int> expansions_{0};
    std::mutex mutex_;
    std::vector<std::string> problems_;
};

TEST_F(PastePath, PastesMarkedAndGivesEveryFormatBack) {
    std::u32string thousand;
    // The literal has eight characters, so i % 8 leaves out its terminator and repeats it 125
    // times.
    for (int i = 0; i < 1000; ++i) thousand.push_back(U"ab\u00e9\u20ac \U0001F642x\u4e2d"[i % 8]);
    const std::u32string cases[] = {
        U"Dear Sir,\n\tthank you.\nYours",
        thousand,
        U"caf\u00e9 \u20ac \u2014 na\u00efve\ttab",
        U"\U0001F642 \u4e2d\u6587 \U0001F600\nend",
    };
    std::u32string expected;
    int count = 0;
    for (const std::u32string& text : cases) {
        SCOPED_TRACE(text.size());
        service_.remove_all();
        expand_to(text);
        ASSERT_TRUE(testing::copy_users_contents(L"the user's own text"));
        const ClipboardSnapshot before = ClipboardSnapshot::take();
        ASSERT_TRUE(before.formats.count(testing::test_format()));
        ASSERT_TRUE(send_keys(U"addr "));
        // The field is not cleared between cases, so the expected text grows. The space is the
        // ending key, which lands after the text.
        expected += text + U" ";
        EXPECT_TRUE(window_.wait_for_text(expected, 10000)) << shown(window_.text());
        // Neither expansions_ nor the paste count is reset in the loop, so the third case expects
        // 3 of each: one paste per expansion.
        EXPECT_TRUE(expansions_reach(++count));
        EXPECT_EQ(clipboard_change_from(before), "");
        EXPECT_EQ(g_at_paste.pastes, count);
        EXPECT_EQ(g_at_paste.monitors, 0);
        EXPECT_EQ(g_at_paste.history, 0);
        EXPECT_EQ(g_at_paste.cloud, 0);
    }
    // The message is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(problems().empty()) << problems().front();
}

TEST_F(PastePath, AProgramThatNeverReadsGetsNothingCountedAndTheUserIsTold) {
    g_refuse_paste = true;
    expand_to(U"two\nlines");
    ASSERT_TRUE(testing::copy_users_contents(L"mine"));
    const ClipboardSnapshot before = ClipboardSnapshot::take();
    ASSERT_TRUE(send_keys(U"addr "));
    // Lets the paste reach the window, and the service wait for a read that does not come, before
    // the next key.
    EditWindow::pump(1300);
    // Typing on ends the wait; the key is not lost.
    ASSERT_TRUE(send_keys(U"k"));
    EXPECT_TRUE(window_.wait_for_text(U"k", 5000)) << window_.text().size();
    EXPECT_EQ(clipboard_change_from(before), "");
    const std::vector<std::string> seen = problems();
    ASSERT_EQ(seen.size(), 1u);
    // The edit window belongs to this test process, so its own executable is the program named.
    EXPECT_EQ(seen[0], "Brevix could not paste into brevix_win32_tests.exe.");
    EXPECT_EQ(expansions_.load(), 0);
}

// Another program that keeps the clipboard open: the text is typed instead, and the user told once.
TEST_F(PastePath, AClipboardHeldByAnotherProgramMeansTypingAndOneWord) {
    expand_to(U"two\nlines");
    ASSERT_TRUE(testing::copy_users_contents(L"mine"));
    const ClipboardSnapshot before = ClipboardSnapshot::take();
    // While this thread has the clipboard open, the service's threads cannot open it.
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(send_keys(U"addr "));
    EXPECT_TRUE(window_.wait_for_text(U"two\nlines "));
    ASSERT_TRUE(send_keys(U"addr "));
    EXPECT_TRUE(window_.wait_for_text(U"two\nlines two\nlines "));
    EXPECT_TRUE(expansions_reach(2));
    CloseClipboard();
    EXPECT_EQ(before.difference(ClipboardSnapshot::take()), "");
    EXPECT_EQ(g_at_paste.pastes, 0);
    const std::vector<std::string> seen = problems();
    ASSERT_EQ(seen.size(), 1u);
    // A search with rfind from position 0 can match only at the start, so this checks the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(seen[0].rfind("Brevix could not use the clipboard to paste: ", 0), 0u) << seen[0];
}

// A typist that types for real and lets the test act as the user after the first piece.
class Pieces {
public:
    using After = std::function<void()>;
    explicit Pieces(After after_first) : after_first_(std::move(after_first)) {}

    // The returned function captures this, so a Pieces must outlive the service that types through
    // it; the tests declare it first.
    Win32AbbreviationService::Typist typist() {
        return [this](std::size_t erase, std::u32string_view text, const std::vector<WORD>& held) {
            const bool sent = type_replacement(erase, text, held);
            // fetch_add returns the count before adding, so only the first piece runs the action.
            // It runs before the typist returns, which keeps the service from going on to the next
            // piece until the user has acted.
            if (pieces_.fetch_add(1) == 0 && after_first_) {
                after_first_();
                // The hook thread hands the keys to the reader before it looks again.
                Sleep(200);
            }
            return sent;
        };
    }
    int pieces() const { return pieces_.load(); }

private:
    After after_first_;
    std::atomic<int> pieces_{0};
};

// Escape, a click, switching off or another window stop a long typed text between its pieces of
// a hundred characters, and nothing goes into the other window.
TEST(TypedPieces, ALongTypedTextStopsBetweenPieces) {
    EditWindow window;
    ASSERT_TRUE(window.ready());
    EditWindow other;
    ASSERT_TRUE(other.ready());
    // Beside the first, so that a click can reach it.
    SetWindowPos(GetParent(other.edit()), nullptr, 520, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // The cases are built before any service exists, so switching off reaches the current one
    // through this pointer. That case calls stop from another thread because the action itself
    // runs on a service thread, which stop has to end.
    Win32AbbreviationService* running = nullptr;
    struct Case {
        const char* what;
        std::function<void()> act;
        // Held while the piece goes in, a click comes after it: the other window gets the focus.
        bool other_gets_focus = false;
    };
    const Case cases[] = {
        {"Escape", [] { send_key(VK_ESCAPE, false), send_key(VK_ESCAPE, true); }},
        {"a click", [&] { click_on(window.edit()); }},
        {"another window", [&] { SetForegroundWindow(GetParent(other.edit())); }, true},
        {"switching off", [&] { std::thread([&] { running->stop(); }).detach(); }},
        {"a click into another window", [&] { click_on(other.edit()); }, true},
    };
    std::u32string text;
    // In pieces of a hundred, 350 characters make 100, 100, 100 and 50, so a stop after the first
    // leaves three unsent.
    for (int i = 0; i < 350; ++i) text.push_back(static_cast<char32_t>(U'a' + i % 26));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetWindowTextW(window.edit(), L"");
        // The case before may have left the other window in front, so the focus is brought back
        // each round.
        SetForegroundWindow(GetParent(window.edit()));
        SetFocus(window.edit());
        EditWindow::pump(100);
        // The user acts once the first piece is in, as a user who sees it does.
        Pieces pieces([&] {
            // Sleeps instead of pumping, since this runs on the service's thread and the window
            // belongs to the test's. After 3 seconds the action runs anyway.
            for (int waited = 0; waited < 3000 && GetWindowTextLengthW(window.edit()) < 100; waited += 10)
                Sleep(10);
            c.act();
        });
        Win32AbbreviationService service(pieces.typist());
        running = &service;
        // Typing is forced, because a pasted text would not go through the typist in pieces.
        service.set_insert_choice([](const std::wstring&) {
            return InsertChoice{InsertMethod::kType, PasteKey::kCtrlV};
        });
        std::atomic<int> expansions{0};
        ASSERT_TRUE(service.start().ok());
        service.register_abbreviation(
            U"addr", [text] { return text; }, [&] { ++expansions; });
        ASSERT_TRUE(send_keys(U"addr "));
        EXPECT_TRUE(window.wait_for_text(text.substr(0, 100)));
        // The first hundred characters are in by now; the extra time lets a wrongly sent second
        // piece show up before the checks.
        EditWindow::pump(400);
        EXPECT_EQ(window.text(), text.substr(0, 100));
        EXPECT_EQ(other.text(), U"");
        EXPECT_EQ(pieces.pieces(), 1);
        EXPECT_EQ(expansions.load(), 0);
        if (c.other_gets_focus) {
            EXPECT_EQ(GetForegroundWindow(), GetParent(other.edit()));
        }
        // expansions is declared after service and destroyed before it, so the service stops while
        // its callback can still count.
        service.stop();
    }
}

// The typist sends "ok zq " before its first call returns, so those keys arrive in mid-expansion.
// Then "ok " comes out behind the text and "zq " expands to "done ".
TEST(TypedPieces, KeysTypedMeanwhileComeOutAfterTheTextInOrderAndAreReadAsTyping) {
    EditWindow window;
    ASSERT_TRUE(window.ready());
    Pieces pieces([] { send_keys(U"ok zq "); });
    Win32AbbreviationService service(pieces.typist());
    std::mutex mutex;
    std::vector<std::wstring> programs;
    service.set_insert_choice([&](const std::wstring& program) {
        std::lock_guard lock(mutex);
        programs.push_back(program);
        return InsertChoice{};
    });
    std::atomic<int> expansions{0};
    ASSERT_TRUE(service.start().ok());
    service.register_abbreviation(
        U"addr", [] { return std::u32string(U"12 Main St"); }, [&] { ++expansions; });
    service.register_abbreviation(
        U"zq", [] { return std::u32string(U"done"); }, [&] { ++expansions; });
    ASSERT_TRUE(send_keys(U"addr "));
    EXPECT_TRUE(window.wait_for_text(U"12 Main St ok done ")) << window.text().size();
    for (int waited = 0; waited < 3000 && expansions.load() < 2; waited += 10) EditWindow::pump(10);
    EXPECT_EQ(expansions.load(), 2);
    std::lock_guard lock(mutex);
    // Asked for the program's ending keys as typing begins there, then at each expansion.
    EXPECT_EQ(programs, std::vector<std::wstring>(3, L"brevix_win32_tests.exe"));
}

// Keys typed into a composing input method are not text yet: a shortcut spelled there stays.
TEST(InputMethod, AComposingInputMethodKeepsAShortcutFromExpanding) {
    EditWindow window;
    ASSERT_TRUE(window.ready());
    Win32AbbreviationService service;
    std::atomic<int> expansions{0};
    ASSERT_TRUE(service.start().ok());
    service.register_abbreviation(
        U"addr", [] { return std::u32string(U"12 Main St"); }, [&] { ++expansions; });
    const HIMC context = ImmGetContext(window.edit());
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(ImmSetOpenStatus(context, TRUE));
    const wchar_t composing[] = L"\u3042";
    // The length is in bytes without the terminator: 4 - 2 = 2 for the one character.
    const BOOL set = ImmSetCompositionStringW(context, SCS_SETSTR, const_cast<wchar_t*>(composing),
                                              sizeof(composing) - sizeof(wchar_t), nullptr, 0);
    ASSERT_TRUE(set);
    // Without a buffer the call returns the size in bytes. Were there no composition, the missing
    // expansion below would prove nothing.
    ASSERT_GT(ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0), 0);
    EXPECT_TRUE(ime_composing(window.edit()));
    ASSERT_TRUE(send_keys(U"addr "));
    EditWindow::pump(500);
    EXPECT_EQ(expansions.load(), 0);

    ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
    ImmSetOpenStatus(context, FALSE);
    ImmReleaseContext(window.edit(), context);
    EXPECT_FALSE(ime_composing(window.edit()));
    const std::u32string before = window.text();
    // The leading space ends any word left over from the earlier keys, so this addr starts afresh
    // and is the one expansion counted.
    ASSERT_TRUE(send_keys(U" addr "));
    EXPECT_TRUE(window.wait_for_text(before + U" 12 Main St "))
        << shown(before) << " then " << shown(window.text());
    EXPECT_EQ(expansions.load(), 1);
}

}  // namespace
}  // namespace brevix::win32
