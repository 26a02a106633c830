#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "clipboard_snapshot.h"
#include "edit_window.h"
#include "shown_text.h"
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

constexpr char32_t kCaret = kCaretMark;
constexpr char32_t kClip = kClipboardMark;

bool reaches(const std::atomic<int>& count, int expected) {
    for (int waited = 0; waited < 5000 && count.load() != expected; waited += 10) EditWindow::pump(10);
    return count.load() == expected;
}

bool press_backspace() {
    return send_key(VK_BACK, false) && send_key(VK_BACK, true);
}

const char* method_name(InsertMethod method) {
    return method == InsertMethod::kPaste ? "pasted" : "typed";
}

class Insertions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window_.ready());
        service_.set_problem_report([this](const std::string& description) {
            std::lock_guard lock(mutex_);
            problems_.push_back(description);
        });
    }
    void TearDown() override {
        service_.stop();
        std::lock_guard lock(mutex_);
        EXPECT_TRUE(problems_.empty()) << problems_.front();
    }

    void start() {
        const Result<> started = service_.start();
        ASSERT_TRUE(started.ok()) << started.error();
    }
    void use(InsertMethod method) {
        service_.set_insert_choice([method](const std::wstring&) {
            return InsertChoice{method, PasteKey::kCtrlV};
        });
    }
    void expand_to(std::u32string text) {
        service_.remove_all();
        service_.register_abbreviation(
            U"addr", [text] { return text; },
            [this] {
                report_thread_ = GetCurrentThreadId();
                ++expansions_;
            });
    }
    // Behind the service's back, so a navigation key tells it that a new word starts.
    void clear_window() {
        SetWindowTextW(window_.edit(), L"");
        send_key(VK_END, false);
        send_key(VK_END, true);
        EditWindow::pump(50);
    }
    AbbreviationService::Insertion insertion(std::u32string text, TypedWord replaces = {}) {
        AbbreviationService::Insertion out;
        out.text = std::move(text);
        out.replaces = std::move(replaces);
        out.on_done = [this] {
            report_thread_ = GetCurrentThreadId();
            ++done_;
        };
        return out;
    }

    EditWindow window_;
    Win32AbbreviationService service_;
    std::atomic<int> expansions_{0};
    std::atomic<int> done_{0};
    std::atomic<DWORD> report_thread_{0};
    std::mutex mutex_;
    std::vector<std::string> problems_;
};

// The shortcut stays as typed, ending key and all, until its filled-in text replaces it; Backspace
// then takes that text out again as it does an expansion's.
TEST_F(Insertions, AnAskingShortcutTypesNothingAndItsTextReplacesItLater) {
    start();
    std::atomic<int> undone{0};
    service_.set_undo(true, [&] { ++undone; });
    std::mutex mutex;
    TypedWord asked;
    std::atomic<int> asks{0};
    std::atomic<DWORD> ask_thread{0};
    service_.register_asking(U"sig", [&](TypedWord typed) {
        std::lock_guard lock(mutex);
        asked = std::move(typed);
        ask_thread = GetCurrentThreadId();
        ++asks;
    });
    ASSERT_TRUE(send_keys(U"ok sig "));
    EXPECT_TRUE(window_.wait_for_text(U"ok sig "));
    ASSERT_TRUE(reaches(asks, 1));
    EditWindow::pump(200);
    EXPECT_EQ(window_.text(), U"ok sig ");
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(asked.erase, 4u);
        EXPECT_EQ(asked.erase_utf8_bytes, 4u);
        EXPECT_EQ(asked.typed, U"sig ");
    }
    EXPECT_NE(ask_thread.load(), GetCurrentThreadId());

    // Two lines: pasted, as an expansion of them would be.
    ASSERT_TRUE(service_.insert(insertion(U"Best,\nBob ", asked)).ok());
    EXPECT_TRUE(window_.wait_for_text(U"ok Best,\nBob ")) << shown(window_.text());
    EXPECT_TRUE(reaches(done_, 1));
    EXPECT_NE(report_thread_.load(), GetCurrentThreadId());
    ASSERT_TRUE(press_backspace());
    EXPECT_TRUE(window_.wait_for_text(U"ok sig")) << shown(window_.text());
    EXPECT_TRUE(reaches(undone, 1));

    // Answered at once, from the service's own thread.
    service_.register_asking(U"now", [this](TypedWord typed) {
        EXPECT_TRUE(service_.insert(insertion(U"at noon ", std::move(typed))).ok());
    });
    clear_window();
    ASSERT_TRUE(send_keys(U"now "));
    EXPECT_TRUE(window_.wait_for_text(U"at noon ")) << shown(window_.text());
    EXPECT_TRUE(reaches(done_, 2));
}

// The picker inserts while expansion is off: the text goes in, and no hook watches the keyboard.
TEST_F(Insertions, InsertsIntoTheFocusedProgramWhetherOrNotTheKeyboardIsWatched) {
    service_.register_abbreviation(
        U"addr", [] { return std::u32string(U"12 Main St"); }, [this] { ++expansions_; });
    ASSERT_TRUE(service_.insert(insertion(U"picked \u00e9\U0001F642")).ok());
    EXPECT_TRUE(window_.wait_for_text(U"picked \u00e9\U0001F642")) << shown(window_.text());
    EXPECT_TRUE(reaches(done_, 1));
    EXPECT_NE(report_thread_.load(), GetCurrentThreadId());
    ASSERT_TRUE(send_keys(U" addr "));
    EXPECT_TRUE(window_.wait_for_text(U"picked \u00e9\U0001F642 addr "));
    EditWindow::pump(200);
    EXPECT_EQ(expansions_.load(), 0);

    start();
    service_.stop();
    clear_window();
    ASSERT_TRUE(service_.insert(insertion(U"two\nlines")).ok());
    EXPECT_TRUE(window_.wait_for_text(U"two\nlines")) << shown(window_.text());
    EXPECT_TRUE(reaches(done_, 2));

    // Started, with a word to take out first.
    start();
    clear_window();
    ASSERT_TRUE(send_keys(U"my sig "));
    ASSERT_TRUE(window_.wait_for_text(U"my sig "));
    ASSERT_TRUE(service_.insert(insertion(U"Bob ", TypedWord{4, 4, U"sig "})).ok());
    EXPECT_TRUE(window_.wait_for_text(U"my Bob ")) << shown(window_.text());
    EXPECT_TRUE(reaches(done_, 3));
}

// Keys typed in the same burst as the ending key, and those typed later, land at the caret mark.
TEST_F(Insertions, ACaretMarkLeavesTheCaretWhereTheNextKeysLand) {
    start();
    expand_to(std::u32string(U"Hi ") + kCaret + U"!\nBye");
    int count = 0;
    for (InsertMethod method : {InsertMethod::kType, InsertMethod::kPaste}) {
        SCOPED_TRACE(method_name(method));
        use(method);
        clear_window();
        ASSERT_TRUE(send_keys(U"addr ann"));
        EXPECT_TRUE(window_.wait_for_text(U"Hi ann!\nBye ")) << shown(window_.text());
        EXPECT_TRUE(reaches(expansions_, ++count));
        ASSERT_TRUE(send_keys(U"e"));
        EXPECT_TRUE(window_.wait_for_text(U"Hi anne!\nBye ")) << shown(window_.text());
    }
}

// The clipboard's text goes where its mark stands, read before a paste lends the clipboard; a
// clipboard holding only a picture gives nothing, and every format stays byte for byte.
TEST_F(Insertions, TheClipboardMarkTakesTheClipboardsTextAndLeavesTheClipboardAsItWas) {
    start();
    expand_to(std::u32string(U"[") + kClip + U"]");
    struct Case {
        InsertMethod method;
        bool text;
        std::u32string expected;
    };
    const Case cases[] = {
        {InsertMethod::kType, true, U"[two\nlines] "},
        {InsertMethod::kPaste, true, U"[two\nlines] "},
        {InsertMethod::kType, false, U"[] "},
        {InsertMethod::kPaste, false, U"[] "},
    };
    int count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(method_name(c.method)) + (c.text ? ", text" : ", a picture only"));
        use(c.method);
        clear_window();
        ASSERT_TRUE(c.text ? testing::copy_users_contents(L"two\r\nlines") : testing::copy_picture_only());
        const ClipboardSnapshot before = ClipboardSnapshot::take();
        ASSERT_TRUE(before.formats.count(CF_DIB));
        ASSERT_EQ(before.formats.count(CF_UNICODETEXT), c.text ? 1u : 0u);
        ASSERT_TRUE(send_keys(U"addr "));
        EXPECT_TRUE(window_.wait_for_text(c.expected)) << shown(window_.text());
        EXPECT_TRUE(reaches(expansions_, ++count));
        std::string difference;
        for (int waited = 0; waited < 3000; waited += 20) {
            difference = before.difference(ClipboardSnapshot::take());
            if (difference.empty()) break;
            EditWindow::pump(20);
        }
        EXPECT_EQ(difference, "");
    }
}

// Backspace as the very next key takes the text out and types the shortcut back without its ending
// key; any other key or a click first leaves Backspace to delete one character.
TEST_F(Insertions, BackspaceRightAfterAnExpansionUndoesIt) {
    start();
    std::atomic<int> undone{0};
    service_.set_undo(true, [&] { ++undone; });
    struct Case {
        const char* what;
        std::u32string text;
        InsertMethod method;
        std::function<void()> before_backspace;
        std::u32string expected;
        int undone;
    };
    const std::u32string with_caret = std::u32string(U"Hi ") + kCaret + U"!\nBye";
    const Case cases[] = {
        {"at once", U"12 Main St\nSpringfield", InsertMethod::kType, nullptr, U"ok addr", 1},
        {"at once, pasted", U"12 Main St\nSpringfield", InsertMethod::kPaste, nullptr, U"ok addr", 1},
        {"with the caret inside", with_caret, InsertMethod::kType, nullptr, U"ok addr", 1},
        {"with the caret inside, pasted", with_caret, InsertMethod::kPaste, nullptr, U"ok addr", 1},
        {"after another key", U"12 Main St", InsertMethod::kType, [] { send_keys(U"x"); }, U"ok 12 Main St ",
         0},
        {"after a click", U"12 Main St", InsertMethod::kType, [this] { click_on(window_.edit()); },
         U"ok 12 Main St", 0},
    };
    int count = 0;
    int undos = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expand_to(c.text);
        use(c.method);
        clear_window();
        SetFocus(window_.edit());
        // Text before the shortcut shows that no character more is taken out.
        ASSERT_TRUE(send_keys(U"ok addr "));
        ASSERT_TRUE(reaches(expansions_, ++count));
        if (c.before_backspace) {
            c.before_backspace();
            EditWindow::pump(200);
        }
        ASSERT_TRUE(press_backspace());
        EXPECT_TRUE(window_.wait_for_text(c.expected)) << shown(window_.text());
        undos += c.undone;
        EXPECT_TRUE(reaches(undone, undos));
    }
    // The shortcut typed back is plain text: the next ending key does not expand it again.
    clear_window();
    ASSERT_TRUE(send_keys(U"addr "));
    ASSERT_TRUE(reaches(expansions_, ++count));
    ASSERT_TRUE(press_backspace());
    ASSERT_TRUE(window_.wait_for_text(U"addr"));
    EXPECT_TRUE(reaches(undone, ++undos));
    ASSERT_TRUE(send_keys(U" "));
    EXPECT_TRUE(window_.wait_for_text(U"addr "));
    EditWindow::pump(200);
    EXPECT_EQ(expansions_.load(), count);

    // Off: Backspace is Backspace.
    service_.set_undo(false, nullptr);
    clear_window();
    ASSERT_TRUE(send_keys(U"addr "));
    ASSERT_TRUE(reaches(expansions_, ++count));
    ASSERT_TRUE(press_backspace());
    EXPECT_TRUE(window_.wait_for_text(U"12 Main St"));
    EXPECT_EQ(undone.load(), undos);
}

// The focus moves on with no key or click: the Backspace the hook kept goes on to the new window.
TEST_F(Insertions, AChangeOfFocusEndsTheChanceToUndo) {
    start();
    std::atomic<int> undone{0};
    service_.set_undo(true, [&] { ++undone; });
    expand_to(U"12 Main St");
    ASSERT_TRUE(send_keys(U"ok addr "));
    ASSERT_TRUE(reaches(expansions_, 1));
    EditWindow other;
    ASSERT_TRUE(other.ready());
    SetWindowTextW(other.edit(), L"xy");
    SendMessageW(other.edit(), EM_SETSEL, 2, 2);
    ASSERT_TRUE(press_backspace());
    EXPECT_TRUE(other.wait_for_text(U"x")) << shown(other.text());
    EXPECT_EQ(window_.text(), U"ok 12 Main St ");
    // Read as typing there: one Backspace, the key let go again.
    ASSERT_TRUE(press_backspace());
    EXPECT_TRUE(other.wait_for_text(U""));
    EXPECT_EQ(GetAsyncKeyState(VK_BACK) & 0x8000, 0);
    EXPECT_EQ(undone.load(), 0);
}

// Keys from a real keyboard, which the hook keeps from the program the same way.
TEST_F(Insertions, UndoWorksForTheKeysOfARealKeyboard) {
    start();
    std::atomic<int> undone{0};
    service_.set_undo(true, [&] { ++undone; });
    expand_to(U"12 Main St\nSpringfield");
    std::string error;
    ASSERT_TRUE(testing::type_as_user("ok addr ", error)) << error;
    ASSERT_TRUE(window_.wait_for_text(U"ok 12 Main St\nSpringfield ")) << shown(window_.text());
    ASSERT_TRUE(reaches(expansions_, 1));
    ASSERT_TRUE(testing::press_as_user("BackSpace", error)) << error;
    EXPECT_TRUE(window_.wait_for_text(U"ok addr")) << shown(window_.text());
    EXPECT_TRUE(reaches(undone, 1));
}

// Text that cannot go in (Windows refuses the typing, a rule says never) is reported and not done.
TEST(InsertionRefused, IsReportedAndNotDone) {
    EditWindow window;
    ASSERT_TRUE(window.ready());
    struct Case {
        const char* what;
        bool typist_refuses;
        InsertMethod method;
        std::string problem;
    };
    const Case cases[] = {
        {"typing refused", true, InsertMethod::kType,
         "Brevix cannot type into this program: it runs with higher rights than Brevix"},
        {"a rule says never", false, InsertMethod::kNever,
         "Brevix does not put text into brevix_win32_tests.exe: a rule says never to."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<int> typed{0};
        Win32AbbreviationService service([&](std::size_t, std::u32string_view, const std::vector<WORD>&) {
            ++typed;
            return !c.typist_refuses;
        });
        service.set_insert_choice([&c](const std::wstring&) {
            return InsertChoice{c.method, PasteKey::kCtrlV};
        });
        std::mutex mutex;
        std::vector<std::string> problems;
        std::atomic<int> reported{0};
        service.set_problem_report([&](const std::string& description) {
            std::lock_guard lock(mutex);
            problems.push_back(description);
            ++reported;
        });
        std::atomic<int> done{0};
        AbbreviationService::Insertion insertion;
        insertion.text = U"picked";
        insertion.on_done = [&] { ++done; };
        ASSERT_TRUE(service.insert(std::move(insertion)).ok());
        ASSERT_TRUE(reaches(reported, 1));
        EditWindow::pump(200);
        EXPECT_EQ(done.load(), 0);
        EXPECT_EQ(typed.load(), c.typist_refuses ? 1 : 0);
        std::lock_guard lock(mutex);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].rfind(c.problem, 0), 0u) << problems[0];
    }
}

}  // namespace
}  // namespace brevix::win32
