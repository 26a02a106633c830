#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "abbreviation/service.h"
#include "thread_wake_ups.h"
#include "utf8.h"
#include "xvfb_session.h"

namespace brevix::e2e {
namespace {

class ExpansionEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        skip_reason_ = new std::string(missing_session_tools());
        if (!skip_reason_->empty()) return;
        std::string error;
        session_ = XvfbSession::start(error).release();
        if (!session_) *skip_reason_ = "";
        start_error_ = new std::string(error);
    }
    static void TearDownTestSuite() {
        delete session_;
        session_ = nullptr;
        delete skip_reason_;
        delete start_error_;
    }

    void SetUp() override {
        if (!skip_reason_->empty()) GTEST_SKIP() << *skip_reason_;
        ASSERT_NE(session_, nullptr) << *start_error_;
        service_ = make_abbreviation_service();
        const Result<> started = service_->start();
        ASSERT_TRUE(started.ok()) << started.error();
        service_->set_problem_report([this](const std::string& problem) {
            std::lock_guard lock(problem_mutex_);
            problem_texts_ += problem + "\n";
            ++problems_;
        });
        std::string error;
        target_ = XtermTarget::open(*session_, error);
        ASSERT_NE(target_, nullptr) << error;
    }

    void TearDown() override {
        target_.reset();
        service_.reset();
    }

    void add(const std::u32string& shortcut, const std::u32string& text, std::atomic<int>& reports) {
        service_->register_abbreviation(
            shortcut, [text] { return text; }, [&reports] { ++reports; });
    }
    void add(const std::u32string& shortcut, const std::u32string& text) { add(shortcut, text, reports_); }

    ::testing::AssertionResult reports_reach(int count, std::atomic<int>& reports) {
        if (wait_until([&] { return reports.load() >= count; }, 10s)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "expected " << count << " expansion report(s), got " << reports;
    }
    ::testing::AssertionResult reports_reach(int count) { return reports_reach(count, reports_); }

    XvfbSession& session() { return *session_; }

    // Starts the service again with a rules file holding `rules`.
    void restart_with_rules(const std::string& rules) {
        const std::string path = session().directory() + "/rules-" + std::to_string(++rules_files_);
        std::ofstream(path) << rules;
        service_->stop();
        service_->set_app_rules_file(path);
        const Result<> started = service_->start();
        ASSERT_TRUE(started.ok()) << started.error();
        // What stands before the caret is unknown to a service just started; a click starts a word.
        ASSERT_TRUE(session().click(target_->window(), 30, 30));
    }

    // Puts `bytes` into `selection` as `type` the way a program that copies does (xclip keeps serving).
    bool set_selection(const std::string& selection, const std::string& type, const std::string& bytes) {
        const std::string path = session().directory() + "/selection-" + std::to_string(++rules_files_);
        std::ofstream(path, std::ios::binary) << bytes;
        const auto result =
            run_program({"sh", "-c", "exec xclip -selection \"$0\" -t \"$1\" -i \"$2\" >/dev/null 2>&1",
                         selection, type, path},
                        {"DISPLAY=" + session().display()}, 10s);
        return result && result->status == 0;
    }
    std::optional<std::string> selection(const std::string& selection, const std::string& type) {
        const auto result = run_program({"xclip", "-selection", selection, "-t", type, "-o"},
                                        {"DISPLAY=" + session().display()}, 10s);
        if (!result || result->status != 0) return std::nullopt;
        return result->output;
    }

    // Types "sig", whose text goes through the clipboard, for a program that fetches it with `pasted`:
    // its last read must get `expected`, and the user's "kept" clipboard must come back.
    void type_sig_for(const std::function<std::optional<std::string>()>& pasted,
                      const std::string& expected) {
        const int before = reports_;
        ASSERT_TRUE(session().type("sig "));
        ASSERT_TRUE(wait_until([&] { return pasted().has_value(); }, 20s));
        EXPECT_EQ(pasted(), expected);
        ASSERT_TRUE(reports_reach(before + 1));
        EXPECT_TRUE(wait_until([&] { return selection("clipboard", "UTF8_STRING") == "kept"; }, 10s));
    }

    static XvfbSession* session_;
    static std::string* skip_reason_;
    static std::string* start_error_;
    std::unique_ptr<AbbreviationService> service_;
    std::unique_ptr<XtermTarget> target_;
    std::atomic<int> reports_ = 0;
    std::atomic<int> problems_ = 0;
    int rules_files_ = 0;
    std::mutex problem_mutex_;
    std::string problem_texts_;
};

XvfbSession* ExpansionEndToEnd::session_ = nullptr;
std::string* ExpansionEndToEnd::skip_reason_ = nullptr;
std::string* ExpansionEndToEnd::start_error_ = nullptr;

TEST_F(ExpansionEndToEnd, ShortcutEndedBySpaceExpands) {
    add(U"addr", U"123 Main St");
    ASSERT_TRUE(session().type("addr "));
    ASSERT_TRUE(reports_reach(1));
    ASSERT_TRUE(session().key({"Return"}));
    EXPECT_EQ(target_->finish(), "123 Main St \n");
    EXPECT_EQ(reports_, 1);
}

TEST_F(ExpansionEndToEnd, TypesLineBreaksTabsAndCharactersTheKeymapLacks) {
    add(U"sig", U"Dear Sam,\n\tthanks.\nBye");
    add(U"intl", U"café — naïve € 😀");
    ASSERT_TRUE(session().type("sig "));
    ASSERT_TRUE(reports_reach(1));
    ASSERT_TRUE(session().type("intl "));
    ASSERT_TRUE(reports_reach(2));
    ASSERT_TRUE(session().key({"Return"}));
    EXPECT_EQ(target_->finish(), "Dear Sam,\n\tthanks.\nBye café — naïve € 😀 \n");
    EXPECT_EQ(problems_, 0);
}

TEST_F(ExpansionEndToEnd, TextContainingItsShortcutDoesNotLoop) {
    add(U"addr", U"addr is addr");
    ASSERT_TRUE(session().type("addr "));
    ASSERT_TRUE(reports_reach(1));
    ASSERT_TRUE(session().type("x\n"));
    EXPECT_EQ(target_->finish(), "addr is addr x\n");
    EXPECT_EQ(reports_, 1);
}

TEST_F(ExpansionEndToEnd, ClickBetweenKeysStartsANewWord) {
    add(U"addr", U"123 Main St");
    ASSERT_TRUE(session().type("ad"));
    ASSERT_TRUE(session().click(target_->window(), 30, 30));
    ASSERT_TRUE(session().type("dr "));
    // A later expansion shows the service had already seen the keys above.
    ASSERT_TRUE(session().type("addr "));
    ASSERT_TRUE(reports_reach(1));
    ASSERT_TRUE(session().key({"Return"}));
    EXPECT_EQ(target_->finish(), "addr 123 Main St \n");
    EXPECT_EQ(reports_, 1);
}

// Moves the keyboard focus as a program does, and listens to focus events on the windows it names
// (as their programs do), so that RECORD sees them.
class FocusMover {
public:
    explicit FocusMover(const std::string& display_name) : display_(XOpenDisplay(display_name.c_str())) {}
    ~FocusMover() {
        if (display_) XCloseDisplay(display_);
    }
    bool valid() const { return display_ != nullptr; }
    static Window id(const std::string& window) { return static_cast<Window>(std::stoul(window)); }
    void listen(Window window) {
        XSelectInput(display_, window, FocusChangeMask);
        XSync(display_, False);
    }
    // A window of the test's own inside `parent`, as a browser keeps one inside its top-level window.
    Window make_inner_window(Window parent) {
        const Window inner = XCreateSimpleWindow(display_, parent, 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(display_, inner);
        listen(inner);
        return inner;
    }
    void focus(Window window) {
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        XSync(display_, False);
    }

private:
    Display* display_;
};

TEST_F(ExpansionEndToEnd, FocusMovingInsideOneWindowKeepsTheWordAndMovingToAnotherStartsANewOne) {
    add(U"addr", U"123 Main St");
    std::string error;
    auto other = XtermTarget::open(session(), error);
    ASSERT_NE(other, nullptr) << error;
    ASSERT_TRUE(session().focus(target_->window()));
    FocusMover mover(session().display());
    ASSERT_TRUE(mover.valid());
    const Window xterm = FocusMover::id(target_->window());
    mover.listen(xterm);
    mover.listen(FocusMover::id(other->window()));
    const Window inner = mover.make_inner_window(xterm);

    // Firefox, activated again by the window manager, takes the focus to its top-level window and
    // back to an inner one; the caret has not moved.
    ASSERT_TRUE(session().type("ad"));
    mover.focus(inner);
    mover.focus(xterm);
    ASSERT_TRUE(session().type("dr "));
    ASSERT_TRUE(reports_reach(1));
    // Away to another program's window and back: what follows is a new word.
    ASSERT_TRUE(session().type("ad"));
    mover.focus(FocusMover::id(other->window()));
    mover.focus(xterm);
    ASSERT_TRUE(session().type("dr addr "));
    ASSERT_TRUE(reports_reach(2));
    ASSERT_TRUE(session().key({"Return"}));
    EXPECT_EQ(target_->finish(), "123 Main St addr 123 Main St \n");
    EXPECT_EQ(reports_, 2);
    EXPECT_EQ(other->finish(), "");
}

TEST_F(ExpansionEndToEnd, ShiftHeldByTheUserNeitherLeaksIntoNorSticksAfterTheText) {
    add(U"hq", U"1 head office");
    ASSERT_TRUE(session().xdotool({"keydown", "Shift_L", "key", "h", "keyup", "Shift_L"}));
    ASSERT_TRUE(session().type("q "));
    ASSERT_TRUE(reports_reach(1));
    // Shift still down when the expansion is typed.
    ASSERT_TRUE(session().xdotool({"keydown", "Shift_L", "key", "--delay", "10", "h", "q", "space"}));
    ASSERT_TRUE(reports_reach(2));
    ASSERT_TRUE(session().xdotool({"keyup", "Shift_L"}));
    ASSERT_TRUE(session().type("ok\n"));
    EXPECT_EQ(target_->finish(), "1 head office 1 HEAD OFFICE ok\n");
}

TEST_F(ExpansionEndToEnd, CapsLockGivesTheCapitalFormAndStaysLocked) {
    add(U"addr", U"123 Main St");
    ASSERT_TRUE(session().key({"Caps_Lock"}));
    ASSERT_TRUE(session().type("addr "));
    ASSERT_TRUE(reports_reach(1));
    ASSERT_TRUE(session().type("x"));
    ASSERT_TRUE(session().key({"Caps_Lock"}));
    ASSERT_TRUE(session().type("y\n"));
    EXPECT_EQ(target_->finish(), "123 MAIN ST Xy\n");
}

TEST_F(ExpansionEndToEnd, FollowsALayoutSwitchedWhileRunning) {
    add(U"grüße", U"Grüße, Zoë");
    add(U"zy", U"yz");
    add(U"m@x", U"{€} ~ @");
    const auto switched =
        run_program({"setxkbmap", "-layout", "de"}, {"DISPLAY=" + session().display()}, 10s);
    ASSERT_TRUE(switched && switched->status == 0) << "setxkbmap failed";
    ASSERT_TRUE(session().type("grüße "));
    ASSERT_TRUE(reports_reach(1));
    ASSERT_TRUE(session().type("zy "));
    ASSERT_TRUE(reports_reach(2));
    // "@" is AltGr+Q on this layout, and the text's "{", "€" and "@" are on level 3 too.
    ASSERT_TRUE(session().type("m@x "));
    ASSERT_TRUE(reports_reach(3));
    ASSERT_TRUE(session().key({"Return"}));
    const std::string output = target_->finish();
    run_program({"setxkbmap", "-layout", "us"}, {"DISPLAY=" + session().display()}, 10s);
    EXPECT_EQ(output, "Grüße, Zoë yz {€} ~ @ \n");
}

TEST_F(ExpansionEndToEnd, LongTextArrivesWholeAndInOrder) {
    const std::u32string alphabet =
        U"The quick brown fox jumps over the lazy dog 0123456789 ,.;:!?()[]{}<>-_=+*/&%$#@~^|'\"` é€—";
    std::u32string text;
    for (std::size_t i = 0; text.size() < 1000; ++i) text += alphabet[(i * 7) % alphabet.size()];
    add(U"long", text);
    ASSERT_TRUE(session().type("long "));
    ASSERT_TRUE(reports_reach(1));
    ASSERT_TRUE(session().key({"Return"}));
    EXPECT_EQ(target_->finish(), to_utf8(text) + " \n");
}

TEST_F(ExpansionEndToEnd, NothingExpandsAfterRemoveAll) {
    std::atomic<int> removed_reports = 0;
    add(U"addr", U"123 Main St", removed_reports);
    service_->remove_all();
    add(U"zz", U"fine");
    ASSERT_TRUE(session().type("addr zz "));
    ASSERT_TRUE(reports_reach(1));
    ASSERT_TRUE(session().key({"Return"}));
    EXPECT_EQ(target_->finish(), "addr fine \n");
    EXPECT_EQ(removed_reports, 0);
}

std::u32string mixed_text(std::size_t length) {
    const std::u32string alphabet =
        U"The quick brown fox, 0123456789 ()[]{}<>-_=+*/&%$#@~^|'\"` é€— ñ ü 😀 漢字 かな Ωμέγα\t";
    std::u32string text;
    for (std::size_t i = 0; text.size() < length; ++i) {
        text += alphabet[(i * 7) % alphabet.size()];
        if (i % 97 == 96) text += U'\n';
    }
    return text;
}

// Opens a window of the test's own with the WM_CLASS that the program rules look up, and gives it the
// focus once it is shown; `events` must hold StructureNotifyMask.
Window open_focused_window(Display* display, const std::string& window_class, long events) {
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
    std::string instance = window_class;
    std::string name = window_class;
    XClassHint hint{instance.data(), name.data()};
    XSetClassHint(display, window, &hint);
    XSelectInput(display, window, events);
    XMapWindow(display, window);
    XEvent event;
    do XNextEvent(display, &event);
    while (event.type != MapNotify);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    return window;
}

// A window of the test's own that keeps the key codes it is sent, as a web page sees them.
class KeyRecordingWindow {
public:
    explicit KeyRecordingWindow(const std::string& display_name, const std::string& window_class = "keys")
        : display_(XOpenDisplay(display_name.c_str())) {
        window_ =
            open_focused_window(display_, window_class, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    }
    ~KeyRecordingWindow() { XCloseDisplay(display_); }
    Display* display() const { return display_; }
    // Reads what has arrived; returns the key codes pressed so far.
    const std::vector<unsigned>& presses() {
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != KeyPress && event.type != KeyRelease) continue;
            events_.push_back(event.xkey);
            if (event.type == KeyPress) presses_.push_back(event.xkey.keycode);
        }
        return presses_;
    }
    // Every key press and release read so far, in order.
    const std::vector<XKeyEvent>& events() {
        presses();
        return events_;
    }

private:
    Display* display_;
    Window window_ = None;
    std::vector<unsigned> presses_;
    std::vector<XKeyEvent> events_;
};

TEST_F(ExpansionEndToEnd, TypedTextsUseOnlyKeysOfTheMainBlockWithSymbols) {
    add(U"pn", U"(555) 12*3/4+5");
    KeyRecordingWindow window(session().display());
    ASSERT_TRUE(session().type("pn "));
    ASSERT_TRUE(reports_reach(1));
    // "pn " is 3 presses, Backspace 3, the text 14 and the Space, with Shift for some.
    ASSERT_TRUE(wait_until([&] { return window.presses().size() >= 21; }, 10s));
    for (unsigned keycode : window.presses()) {
        const KeySym plain = XkbKeycodeToKeysym(window.display(), static_cast<KeyCode>(keycode), 0, 0);
        EXPECT_NE(plain, static_cast<KeySym>(NoSymbol)) << "key code " << keycode << " has no symbol";
        // Keypad keys carry KP_ symbols or, like KPLP, "(" on their first level; those of the main
        // block that type "(" do so with Shift.
        EXPECT_FALSE(plain >= XK_KP_Space && plain <= XK_KP_Equal) << "keypad key " << keycode;
        EXPECT_NE(plain, static_cast<KeySym>(XK_parenleft)) << "keypad key " << keycode;
        EXPECT_NE(plain, static_cast<KeySym>(XK_parenright)) << "keypad key " << keycode;
    }
}

TEST_F(ExpansionEndToEnd, RepeatedKeysNeverLookLikeTheServersKeyRepeat) {
    // A release and a press of one key at the same time is the server's key repeat, which programs
    // may drop when they lag (LibreOffice does): where a rule asks, the erase and doubled letters
    // must not look so.
    restart_with_rules("lagging = type, repeat-delay 1ms\n");
    add(U"ll", U"all  well");
    KeyRecordingWindow window(session().display(), "lagging");
    ASSERT_TRUE(session().type("ll "));
    ASSERT_TRUE(reports_reach(1));
    // "ll " is 3 presses, Backspace 3, the text 9 and the Space.
    ASSERT_TRUE(wait_until([&] { return window.presses().size() >= 16; }, 10s));
    const std::vector<XKeyEvent>& events = window.events();
    for (std::size_t i = 1; i < events.size(); ++i) {
        const XKeyEvent& release = events[i - 1];
        const XKeyEvent& press = events[i];
        if (release.type != KeyRelease || press.type != KeyPress || release.keycode != press.keycode)
            continue;
        EXPECT_NE(release.time, press.time) << "key code " << press.keycode << " at event " << i;
    }
}

TEST_F(ExpansionEndToEnd, PastedTextsArriveExactly) {
    // Line breaks, tabs and characters beyond the keymap send these through the clipboard.
    const std::u32string letter = U"Dear Sam,\n\tthanks — café, naïve € 😀 漢字\nBye";
    const std::u32string long_text = mixed_text(1000);
    add(U"sig", letter);
    add(U"long", long_text);
    ASSERT_TRUE(session().type("sig "));
    ASSERT_TRUE(reports_reach(1));
    ASSERT_TRUE(session().type("long "));
    ASSERT_TRUE(reports_reach(2));
    ASSERT_TRUE(session().key({"Return"}));
    EXPECT_EQ(target_->finish(), to_utf8(letter) + " " + to_utf8(long_text) + " \n");
    EXPECT_EQ(problems_, 0) << problem_texts_;
}

TEST_F(ExpansionEndToEnd, TypedTextWithCharactersTheKeymapLacksArrivesExactly) {
    // Typing such characters lends them spare keys, which changes the keymap while Brevix holds the
    // server; twice in a row, so the second reuses the keys still lent.
    restart_with_rules("xterm = type\n");
    add(U"intl", U"café — naïve € 😀 漢字");
    ASSERT_TRUE(session().type("intl "));
    ASSERT_TRUE(reports_reach(1));
    ASSERT_TRUE(session().type("intl "));
    ASSERT_TRUE(reports_reach(2));
    ASSERT_TRUE(session().key({"Return"}));
    EXPECT_EQ(target_->finish(), "café — naïve € 😀 漢字 café — naïve € 😀 漢字 \n");
    EXPECT_EQ(problems_, 0) << problem_texts_;
}

TEST_F(ExpansionEndToEnd, TheUsersClipboardAndPrimarySelectionAreTheSameAfterAPaste) {
    add(U"sig", U"Kind regards,\nSam");
    ASSERT_TRUE(set_selection("clipboard", "UTF8_STRING", "copied ünïcode text"));
    ASSERT_TRUE(set_selection("primary", "UTF8_STRING", "selected words"));
    ASSERT_TRUE(session().type("sig "));
    ASSERT_TRUE(reports_reach(1));
    EXPECT_EQ(selection("clipboard", "UTF8_STRING"), "copied ünïcode text");
    EXPECT_EQ(selection("primary", "UTF8_STRING"), "selected words");

    // An image large enough to travel in pieces both ways.
    std::string image = "\x89PNG\r\n\x1a\n";
    for (std::size_t i = 0; image.size() < 600 * 1024; ++i) image += static_cast<char>((i * 131) % 256);
    ASSERT_TRUE(set_selection("clipboard", "image/png", image));
    ASSERT_TRUE(session().type("sig "));
    ASSERT_TRUE(reports_reach(2));
    const auto after = selection("clipboard", "image/png");
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->size(), image.size());
    EXPECT_TRUE(*after == image);
    const auto targets = selection("clipboard", "TARGETS");
    ASSERT_TRUE(targets.has_value());
    EXPECT_NE(targets->find("image/png"), std::string::npos) << *targets;
    EXPECT_EQ(targets->find("UTF8_STRING"), std::string::npos) << *targets;
    ASSERT_TRUE(session().key({"Return"}));
    EXPECT_EQ(target_->finish(), "Kind regards,\nSam Kind regards,\nSam \n");
    EXPECT_EQ(problems_, 0) << problem_texts_;
}

TEST_F(ExpansionEndToEnd, AClipboardThatCannotBeReadIsLeftAloneSaidOnceAndTheTextTyped) {
    add(U"sig", U"Kind regards,\nSam");
    // A program that owns the clipboard and never answers.
    Display* stuck = XOpenDisplay(session().display().c_str());
    ASSERT_NE(stuck, nullptr);
    const Window window = XCreateSimpleWindow(stuck, DefaultRootWindow(stuck), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(stuck, "CLIPBOARD", False);
    XSetSelectionOwner(stuck, clipboard, window, CurrentTime);
    XSync(stuck, False);
    ASSERT_TRUE(session().type("sig "));
    ASSERT_TRUE(reports_reach(1));
    ASSERT_TRUE(session().type("sig "));
    ASSERT_TRUE(reports_reach(2));
    EXPECT_EQ(XGetSelectionOwner(stuck, clipboard), window);
    XCloseDisplay(stuck);
    ASSERT_TRUE(session().key({"Return"}));
    EXPECT_EQ(target_->finish(), "Kind regards,\nSam Kind regards,\nSam \n");
    std::lock_guard lock(problem_mutex_);
    EXPECT_EQ(problems_, 1) << problem_texts_;
    EXPECT_NE(problem_texts_.find("clipboard"), std::string::npos) << problem_texts_;
}

TEST_F(ExpansionEndToEnd, RulesFileCanForbidExpansionAndABrokenOneWarnsAndKeepsTheRest) {
    // Stopping drops the registrations, so each start registers again, as the window does.
    restart_with_rules("XTerm = never\n");
    add(U"addr", U"123 Main St");
    ASSERT_TRUE(session().type("addr "));
    restart_with_rules("xterm = sometimes\n");
    add(U"addr", U"123 Main St");
    ASSERT_TRUE(wait_until([&] { return problems_ >= 1; }, 10s));
    {
        std::lock_guard lock(problem_mutex_);
        EXPECT_NE(problem_texts_.find("line 1"), std::string::npos) << problem_texts_;
    }
    ASSERT_TRUE(session().type("addr "));
    ASSERT_TRUE(reports_reach(1));
    ASSERT_TRUE(session().key({"Return"}));
    EXPECT_EQ(target_->finish(), "addr 123 Main St \n");
    EXPECT_EQ(reports_, 1);
    EXPECT_EQ(problems_, 1) << problem_texts_;
}

TEST_F(ExpansionEndToEnd, ExpandsWhenTheEndingKeyGoesDownAndKeepsRolledOverKeysAfterTheText) {
    add(U"addr", U"123 Main St");
    add(U"sig", U"Kind regards,\nSam");
    ASSERT_TRUE(session().type("addr"));
    // A fast typist: the next key goes down before Space comes up.
    ASSERT_TRUE(session().xdotool({"keydown", "space", "keydown", "x", "keyup", "space", "keyup", "x"}));
    ASSERT_TRUE(reports_reach(1));
    ASSERT_TRUE(session().type(" sig"));
    ASSERT_TRUE(session().xdotool({"keydown", "space", "keydown", "y", "keyup", "space", "keyup", "y"}));
    ASSERT_TRUE(reports_reach(2));
    ASSERT_TRUE(session().key({"Return"}));
    EXPECT_EQ(target_->finish(), "123 Main St x Kind regards,\nSam y\n");
}

TEST_F(ExpansionEndToEnd, KeysTypedDuringALongInsertionComeOutAfterIt) {
    const std::u32string text = mixed_text(1000);
    add(U"long", text);
    ASSERT_TRUE(session().type("long"));
    ASSERT_TRUE(session().xdotool({"key", "--delay", "20", "space", "a", "b", "c", "Return"}));
    ASSERT_TRUE(reports_reach(1));
    EXPECT_EQ(target_->finish(), to_utf8(text) + " abc\n");
}

// Long enough (150,000 characters, seconds of typing) that a stop always comes while it is typed,
// however loaded the machine.
std::u32string long_typed_text() {
    std::u32string text;
    for (int line = 0; line < 3000; ++line) text += U"line " + std::u32string(44, U'a' + line % 26) + U"\n";
    return text;
}

TEST_F(ExpansionEndToEnd, EscapeStopsALongTypedText) {
    const std::u32string text = long_typed_text();
    restart_with_rules("xterm = type\n");
    add(U"long", text);
    // Typed in several pieces, uninterrupted.
    const std::u32string middle = mixed_text(350);
    add(U"mid", middle);
    ASSERT_TRUE(session().type("mid "));
    ASSERT_TRUE(reports_reach(1));
    ASSERT_TRUE(session().type("long"));
    const std::size_t before_long = target_->output().size();
    ASSERT_TRUE(session().key({"space"}));
    // Escape once the text is coming, whatever the load on this machine.
    ASSERT_TRUE(wait_until([&] { return target_->output().size() > before_long; }, 20s));
    ASSERT_TRUE(session().key({"Escape"}));
    ASSERT_TRUE(session().type("done\n"));
    ASSERT_TRUE(wait_until([&] { return target_->output().find("done\n") != std::string::npos; }, 20s));
    const std::string output = target_->finish();
    const std::string full = to_utf8(text);
    const std::string before = to_utf8(middle) + " ";
    ASSERT_GE(output.size(), before.size() + 5);
    EXPECT_EQ(output.substr(0, before.size()), before);
    const std::string typed = output.substr(before.size(), output.size() - before.size() - 5);
    EXPECT_LT(typed.size(), full.size());
    EXPECT_TRUE(full.starts_with(typed)) << "what came out is not the start of the text";
    EXPECT_EQ(output.substr(output.size() - 5), "done\n");
    EXPECT_EQ(reports_, 1);
}

TEST_F(ExpansionEndToEnd, AClickStopsALongTypedText) {
    const std::u32string text = long_typed_text();
    restart_with_rules("xterm = type\n");
    add(U"long", text);
    ASSERT_TRUE(session().type("long"));
    ASSERT_TRUE(session().key({"space"}));
    ASSERT_TRUE(wait_until([&] { return !target_->output().empty(); }, 20s));
    ASSERT_TRUE(session().click(target_->window(), 30, 30));
    ASSERT_TRUE(session().type("done\n"));
    ASSERT_TRUE(wait_until([&] { return target_->output().find("done\n") != std::string::npos; }, 20s));
    const std::string output = target_->finish();
    const std::string full = to_utf8(text);
    ASSERT_GE(output.size(), 5u);
    const std::string typed = output.substr(0, output.size() - 5);
    EXPECT_LT(typed.size(), full.size());
    EXPECT_TRUE(full.starts_with(typed)) << "what came out is not the start of the text";
    EXPECT_EQ(reports_, 0);
}

TEST_F(ExpansionEndToEnd, ALongTypedTextStopsWhenTheFocusMovesAndNothingLandsInTheOtherWindow) {
    const std::u32string text = long_typed_text();
    restart_with_rules("xterm = type\n");
    add(U"long", text);
    std::string error;
    auto other = XtermTarget::open(session(), error);
    ASSERT_NE(other, nullptr) << error;
    ASSERT_TRUE(session().focus(target_->window()));
    ASSERT_TRUE(session().type("long"));
    ASSERT_TRUE(session().key({"space"}));
    ASSERT_TRUE(wait_until([&] { return !target_->output().empty(); }, 20s));
    ASSERT_TRUE(session().focus(other->window()));
    ASSERT_TRUE(session().type("done\n"));
    ASSERT_TRUE(wait_until([&] { return other->output().find("done\n") != std::string::npos; }, 20s));
    EXPECT_EQ(other->finish(), "done\n");
    ASSERT_TRUE(session().focus(target_->window()));
    ASSERT_TRUE(session().key({"Return"}));
    const std::string output = target_->finish();
    const std::string full = to_utf8(text);
    EXPECT_LT(output.size(), full.size());
    EXPECT_TRUE(full.starts_with(output.substr(0, output.size() - 1)))
        << "what came out is not the start of the text";
    EXPECT_EQ(reports_, 0);
}

TEST_F(ExpansionEndToEnd, NothingExpandsWhileAnotherProgramHoldsTheKeyboardNorDoItsKeysJoinAWord) {
    std::atomic<int> private_reports = 0;
    add(U"pw", U"secret words", private_reports);
    add(U"addr", U"ADDRESS1");
    ASSERT_TRUE(session().type("keep "));
    Display* locker = XOpenDisplay(session().display().c_str());
    ASSERT_NE(locker, nullptr);
    ASSERT_EQ(
        XGrabKeyboard(locker, DefaultRootWindow(locker), False, GrabModeAsync, GrabModeAsync, CurrentTime),
        GrabSuccess);
    XSync(locker, False);
    // These keys go to the program holding the keyboard, not to the terminal.
    ASSERT_TRUE(session().type("pw ad"));
    XUngrabKeyboard(locker, CurrentTime);
    XSync(locker, False);
    XCloseDisplay(locker);
    // The terminal holds "keep dr ": taking "ad" for part of the word would erase "p " with it.
    ASSERT_TRUE(session().type("dr addr "));
    ASSERT_TRUE(reports_reach(1));
    ASSERT_TRUE(session().key({"Return"}));
    EXPECT_EQ(target_->finish(), "keep dr ADDRESS1 \n");
    EXPECT_EQ(private_reports, 0);
    EXPECT_EQ(reports_, 1);
}

TEST_F(ExpansionEndToEnd, TheFirstWordAfterAStartIsNotKnownToBeAWholeWord) {
    service_->stop();
    // Typed before Brevix watches: the shortcut typed on after the start is the end of "xaddr".
    ASSERT_TRUE(session().type("x"));
    const Result<> started = service_->start();
    ASSERT_TRUE(started.ok()) << started.error();
    add(U"addr", U"123 Main St");
    ASSERT_TRUE(session().type("addr addr "));
    ASSERT_TRUE(reports_reach(1));
    ASSERT_TRUE(session().key({"Return"}));
    EXPECT_EQ(target_->finish(), "xaddr 123 Main St \n");
    EXPECT_EQ(reports_, 1);
}

std::size_t open_sockets() {
    std::size_t count = 0;
    DIR* folder = opendir("/proc/self/fd");
    while (dirent* entry = readdir(folder)) {
        char link[256] = {};
        const std::string path = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
        if (n > 0 && std::string(link, static_cast<std::size_t>(n)).rfind("socket:", 0) == 0) ++count;
    }
    closedir(folder);
    return count;
}

std::size_t threads() {
    std::size_t count = 0;
    DIR* folder = opendir("/proc/self/task");
    while (dirent* entry = readdir(folder)) count += entry->d_name[0] != '.';
    closedir(folder);
    return count;
}

TEST_F(ExpansionEndToEnd, StopClosesTheKeyboardWatchAndStartWatchesAnew) {
    add(U"addr", U"123 Main St");
    ASSERT_TRUE(session().type("addr "));
    ASSERT_TRUE(reports_reach(1));
    const std::size_t sockets_on = open_sockets();
    const std::size_t threads_on = threads();
    service_->stop();
    // The RECORD connections, the control connection and the two layouts' (the core keyboard's and
    // the XTEST keyboard's) are closed; the threads that read them have ended. Only the clipboard's
    // connection and thread stay.
    EXPECT_EQ(open_sockets(), sockets_on - 5);
    EXPECT_EQ(threads(), threads_on - 2);
    ASSERT_TRUE(session().type("addr "));
    const Result<> started = service_->start();
    ASSERT_TRUE(started.ok()) << started.error();
    add(U"addr", U"123 Main St");
    // The first word after a start is not known to be whole; the next one expands.
    ASSERT_TRUE(session().type("addr addr "));
    ASSERT_TRUE(reports_reach(2));
    ASSERT_TRUE(session().key({"Return"}));
    EXPECT_EQ(target_->finish(), "123 Main St addr addr 123 Main St \n");
}

TEST_F(ExpansionEndToEnd, SleepsWhileIdleOnAndOff) {
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "ThreadSanitizer's own background thread wakes up on its own";
#endif
#endif
    add(U"addr", U"123 Main St");
    ASSERT_TRUE(session().type("addr "));
    ASSERT_TRUE(reports_reach(1));
    // Let the deadlines that follow an expansion pass; after them nothing is due.
    std::this_thread::sleep_for(1500ms);
    // A worker waking on a timer (say every 500 ms) would wake several times in this window.
    long before = wake_ups_of_other_threads();
    std::this_thread::sleep_for(3s);
    EXPECT_LE(wake_ups_of_other_threads() - before, 1) << "the service woke up while on and idle";
    service_->stop();
    before = wake_ups_of_other_threads();
    std::this_thread::sleep_for(3s);
    EXPECT_LE(wake_ups_of_other_threads() - before, 1) << "the service woke up while off";
}

TEST_F(ExpansionEndToEnd, AProgramThatNeverFetchesThePasteIsReportedAndNotCounted) {
    // In xterm Ctrl+V is a control character: nobody asks for the text.
    restart_with_rules("xterm = paste, ctrl+v\n");
    add(U"addr", U"123 Main St");
    ASSERT_TRUE(set_selection("clipboard", "UTF8_STRING", "kept"));
    ASSERT_TRUE(session().type("addr "));
    // Brevix waits for the program as long as the user does; typing on ends the wait.
    ASSERT_TRUE(session().type("x"));
    ASSERT_TRUE(wait_until([&] { return problems_ >= 1; }, 10s));
    {
        std::lock_guard lock(problem_mutex_);
        EXPECT_NE(problem_texts_.find("Brevix could not paste into XTerm"), std::string::npos)
            << problem_texts_;
    }
    EXPECT_EQ(selection("clipboard", "UTF8_STRING"), "kept");
    EXPECT_EQ(reports_, 0);
}

// A window of the test's own that pastes on Ctrl+V as a program on a loaded machine does: it asks for
// the clipboard only `delay` after the key; with `read_again_after`, it reads the text a second time
// that long after the first and pastes what that second read gave, as Chromium does.
class SlowPastingWindow {
public:
    SlowPastingWindow(const std::string& display_name, std::chrono::milliseconds delay,
                      std::optional<std::chrono::milliseconds> read_again_after = std::nullopt,
                      const std::string& window_class = "slow-paster")
        : display_(XOpenDisplay(display_name.c_str())),
          delay_(delay),
          read_again_after_(read_again_after),
          property_name_("PASTED") {
        window_ = open_focused_window(display_, window_class, KeyPressMask | StructureNotifyMask);
    }
    ~SlowPastingWindow() { XCloseDisplay(display_); }

    // Handles the keys that arrived; returns what a paste fetched, once one did.
    std::optional<std::string> pasted() {
        while (!pasted_ && XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != KeyPress || !(event.xkey.state & ControlMask)) continue;
            if (XLookupKeysym(&event.xkey, 0) != XK_v) continue;
            std::this_thread::sleep_for(delay_);
            pasted_ = fetch(event.xkey.time);
            if (read_again_after_) {
                std::this_thread::sleep_for(*read_again_after_);
                pasted_ = fetch(event.xkey.time);
            }
        }
        return pasted_;
    }

private:
    std::optional<std::string> fetch(Time time) {
        const Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
        const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
        const Atom property = XInternAtom(display_, property_name_.c_str(), False);
        XConvertSelection(display_, clipboard, utf8, property, window_, time);
        XEvent event;
        do XNextEvent(display_, &event);
        while (event.type != SelectionNotify);
        if (event.xselection.property == None) return std::string();
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display_, window_, property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                           &count, &after, &data);
        std::string text(reinterpret_cast<const char*>(data), count);
        XFree(data);
        return text;
    }

    Display* display_;
    std::chrono::milliseconds delay_;
    std::optional<std::chrono::milliseconds> read_again_after_;
    std::string property_name_;
    Window window_ = None;
    std::optional<std::string> pasted_;
};

// A text field of the test's own: the keys it gets make its text, Backspace takes one back. Ctrl+V does
// something other than paste (Emacs scrolls), so it never fetches the clipboard; with `takes_enter`,
// Enter goes to a completion popup instead of into the text (KWrite's, while it is open).
class TextFieldWindow {
public:
    TextFieldWindow(const std::string& display_name, const std::string& window_class,
                    bool takes_enter = false)
        : display_(XOpenDisplay(display_name.c_str())), takes_enter_(takes_enter) {
        window_ =
            open_focused_window(display_, window_class, KeyPressMask | StructureNotifyMask | FocusChangeMask);
    }
    ~TextFieldWindow() { XCloseDisplay(display_); }

    // What the field holds once the keys that arrived are handled.
    const std::string& text() {
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != KeyPress) continue;
            KeySym keysym = NoSymbol;
            char bytes[16] = {};
            const int length = XLookupString(&event.xkey, bytes, sizeof bytes, &keysym, nullptr);
            if (event.xkey.state & ControlMask) continue;
            if (keysym == XK_BackSpace) {
                // UTF-8: a character's continuation bytes go with it.
                while (!text_.empty() && (static_cast<unsigned char>(text_.back()) & 0xC0) == 0x80)
                    text_.pop_back();
                if (!text_.empty()) text_.pop_back();
            } else if (keysym == XK_Return) {
                if (!takes_enter_) text_ += '\n';
            } else if (length > 0 && static_cast<unsigned char>(bytes[0]) >= 0x20) {
                text_.append(bytes, static_cast<std::size_t>(length));
            }
        }
        return text_;
    }
    ::testing::AssertionResult holds(const std::string& expected) {
        if (wait_until([&] { return text() == expected; }, 20s)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the field holds \"" << text_ << "\", not \"" << expected << "\"";
    }

private:
    Display* display_;
    bool takes_enter_;
    Window window_ = None;
    std::string text_;
};

TEST_F(ExpansionEndToEnd, APasteThatIsNeverFetchedLeavesTheShortcutAndItsEndingKeyAsTyped) {
    // A line break sends the text through the clipboard.
    add(U"tnl", U"Dear Sam,\nBest, Kim");
    TextFieldWindow field(session().display(), "scroller");
    ASSERT_TRUE(session().type("A tnl "));
    // The user waits: Brevix gives up after its longest wait.
    ASSERT_TRUE(wait_until([&] { return problems_ >= 1; }, 25s));
    ASSERT_TRUE(field.holds("A tnl "));
    ASSERT_TRUE(session().type("bcd"));
    EXPECT_TRUE(field.holds("A tnl bcd"));
    EXPECT_EQ(reports_, 0);
}

TEST_F(ExpansionEndToEnd, KeysTypedWhileAPasteFailsComeOutInOrderAndEachShortcutExpandsWhereItStands) {
    struct Case {
        const char* typed_during_the_wait;
        bool enter_after;
        const char* field;
        int reports;
    };
    const Case cases[] = {
        {"addr ", false, "B sig 221B Baker Street ", 1},
        // Keys after a held shortcut wait until it has expanded: the erase takes the shortcut, not them.
        {"addr ", true, "B sig 221B Baker Street \n", 1},
        {"addr addr x ", false, "B sig 221B Baker Street 221B Baker Street x ", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        std::atomic<int> reports = 0;
        add(U"sig", U"Dear Sam,\nBest, Kim", reports);
        add(U"addr", U"221B Baker Street", reports);
        TextFieldWindow field(session().display(), "scroller");
        ASSERT_TRUE(session().type("B sig "));
        std::this_thread::sleep_for(200ms);
        ASSERT_TRUE(session().type(c.typed_during_the_wait));
        if (c.enter_after) {
            ASSERT_TRUE(session().key({"Return"}));
        }
        ASSERT_TRUE(field.holds(c.field));
        // What stands before the caret is known again: a shortcut typed now expands.
        ASSERT_TRUE(session().type("addr "));
        EXPECT_TRUE(field.holds(std::string(c.field) + "221B Baker Street "));
        EXPECT_EQ(reports, c.reports + 1);
        service_->remove_all();
    }
}

// A replacement whose first evaluation waits until the test lets it go on: it stretches the moment
// between an ending key being read and the erase of its shortcut, so that keys can be typed then.
class HeldExpansion : public std::enable_shared_from_this<HeldExpansion> {
public:
    // The service may keep a removed registration a while: it keeps the gate with it.
    AbbreviationService::Replacement text(std::u32string value) {
        return [self = shared_from_this(), value] {
            std::unique_lock lock(self->mutex_);
            if (!self->reached_) {
                self->reached_ = true;
                self->changed_.notify_all();
                self->changed_.wait_for(lock, 20s, [&] { return self->open_; });
            }
            return value;
        };
    }
    bool reached() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return reached_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool open_ = false;
};

TEST_F(ExpansionEndToEnd, KeysTypedWhileTheLastHeldWordExpandsComeOutAfterItsText) {
    struct Case {
        const char* held;
        // Typed once the held shortcut's ending key has been read, before its text goes in.
        const char* typed_then;
        const char* field;
        int reports;
    };
    const Case cases[] = {
        {"addr ", "x", "B sig 221B Baker Street x", 1},
        {"addr ", "addr ", "B sig 221B Baker Street 221B Baker Street ", 2},
        {"x addr ", "y addr z", "B sig x 221B Baker Street y 221B Baker Street z", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        std::atomic<int> reports = 0;
        auto expansion = std::make_shared<HeldExpansion>();
        add(U"sig", U"Dear Sam,\nBest, Kim", reports);
        service_->register_abbreviation(U"addr", expansion->text(U"221B Baker Street"),
                                        [&reports] { ++reports; });
        TextFieldWindow field(session().display(), "scroller");
        // The paste is never fetched: the held keys go out once the user typing on ends the wait.
        ASSERT_TRUE(session().type("B sig "));
        std::this_thread::sleep_for(200ms);
        ASSERT_TRUE(session().type(c.held));
        ASSERT_TRUE(expansion->reached());
        ASSERT_TRUE(session().type(c.typed_then));
        // Time for keys that were not held to reach the field before the erase.
        std::this_thread::sleep_for(100ms);
        expansion->open();
        EXPECT_TRUE(field.holds(c.field));
        EXPECT_TRUE(wait_until([&] { return reports >= c.reports; }, 10s));
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(reports, c.reports);
        service_->remove_all();
    }
}

TEST_F(ExpansionEndToEnd, HeldKeysGoOutWordByWordAtEveryEndingKeyInForce) {
    restart_with_rules("spaced = ends space\n");
    struct Case {
        EndingKeySet ends;
        const char* window_class;
        const char* held;
        const char* field;
        int reports;
    };
    constexpr EndingKeySet kWithPunctuation{true, true, true, true};
    const Case cases[] = {
        {kWithPunctuation, "scroller", "btw. thx, ", "B sig by the way. thanks, ", 2},
        {kWithPunctuation, "scroller", "btw! thx? btw:", "B sig by the way! thanks? by the way:", 3},
        {kWithPunctuation, "scroller", "btw.thx;", "B sig by the way.thanks;", 2},
        // A program's rule narrows the marks away: they stay part of the word.
        {kWithPunctuation, "spaced", "btw. thx, btw ", "B sig btw. thx, by the way ", 1},
        {EndingKeySet{}, "scroller", "btw. btw ", "B sig btw. by the way ", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window_class) + ": " + c.held);
        service_->set_ending_keys(c.ends);
        std::atomic<int> reports = 0;
        add(U"sig", U"Dear Sam,\nBest, Kim", reports);
        add(U"btw", U"by the way", reports);
        add(U"thx", U"thanks", reports);
        TextFieldWindow field(session().display(), c.window_class);
        ASSERT_TRUE(session().type("B sig "));
        std::this_thread::sleep_for(200ms);
        ASSERT_TRUE(session().type(c.held));
        EXPECT_TRUE(field.holds(c.field));
        EXPECT_TRUE(wait_until([&] { return reports >= c.reports; }, 10s));
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(reports, c.reports);
        service_->remove_all();
    }
}

TEST_F(ExpansionEndToEnd, WhereARuleSaysSpaceOnlyEnterTakenByACompletionPopupDoesNotExpand) {
    restart_with_rules("completing = ends space\n");
    add(U"addr", U"221B Baker Street");
    TextFieldWindow field(session().display(), "completing", true);
    // Erasing the shortcut and the Enter the popup took would take "x " with it.
    ASSERT_TRUE(session().type("x addr"));
    ASSERT_TRUE(session().key({"Return"}));
    ASSERT_TRUE(session().type(" addr "));
    ASSERT_TRUE(reports_reach(1));
    EXPECT_TRUE(field.holds("x addr 221B Baker Street "));
    EXPECT_EQ(reports_, 1);
}

// A text field that throws away the keys already queued when it handles a Backspace, as AbiWord does.
// It reads its keys as they come, on a thread of its own.
class BackspaceFlushingField {
public:
    BackspaceFlushingField(const std::string& display_name, const std::string& window_class)
        : display_(XOpenDisplay(display_name.c_str())) {
        window_ = open_focused_window(display_, window_class, KeyPressMask | StructureNotifyMask);
        reader_ = std::thread([this] { read(); });
    }
    ~BackspaceFlushingField() {
        stop_ = true;
        reader_.join();
        XCloseDisplay(display_);
    }
    ::testing::AssertionResult holds(const std::string& expected) {
        if (wait_until([&] { return text() == expected; }, 10s)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the field holds \"" << text() << "\", not \"" << expected << "\"";
    }

private:
    std::string text() {
        std::lock_guard lock(mutex_);
        return text_;
    }
    void read() {
        while (!stop_) {
            if (!XPending(display_)) {
                std::this_thread::sleep_for(1ms);
                continue;
            }
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != KeyPress) continue;
            KeySym keysym = NoSymbol;
            char bytes[16] = {};
            const int length = XLookupString(&event.xkey, bytes, sizeof bytes, &keysym, nullptr);
            std::lock_guard lock(mutex_);
            if (keysym == XK_BackSpace) {
                if (!text_.empty()) text_.pop_back();
                std::this_thread::sleep_for(1ms);
                XEvent queued;
                while (XCheckMaskEvent(display_, KeyPressMask | KeyReleaseMask, &queued)) {
                }
            } else if (length > 0 && static_cast<unsigned char>(bytes[0]) >= 0x20) {
                text_.append(bytes, static_cast<std::size_t>(length));
            }
        }
    }

    Display* display_;
    Window window_ = None;
    std::thread reader_;
    std::atomic<bool> stop_ = false;
    std::mutex mutex_;
    std::string text_;
};

TEST_F(ExpansionEndToEnd, AProgramThatFlushesKeysBehindABackspaceGetsThemApartWhereARuleSaysSo) {
    restart_with_rules("eraser = backspace-gap 20ms\n");
    add(U"addr", U"123 Main St");
    BackspaceFlushingField field(session().display(), "eraser");
    ASSERT_TRUE(session().type("A addr "));
    ASSERT_TRUE(reports_reach(1));
    EXPECT_TRUE(field.holds("A 123 Main St "));
}

TEST_F(ExpansionEndToEnd, AProgramThatAsksLateForThePasteStillGetsTheText) {
    // A line break sends the text through the clipboard.
    add(U"sig", U"Dear Sam,\nBest, Kim");
    ASSERT_TRUE(set_selection("clipboard", "UTF8_STRING", "kept"));
    // Longer than programs take on an idle machine, as they can on a loaded one.
    SlowPastingWindow window(session().display(), 2500ms);
    ASSERT_NO_FATAL_FAILURE(type_sig_for([&] { return window.pasted(); }, "Dear Sam,\nBest, Kim "));
    EXPECT_EQ(problems_, 0) << problem_texts_;
}

TEST_F(ExpansionEndToEnd, AProgramThatReadsThePastedTextTwiceGetsItBothTimes) {
    add(U"sig", U"Dear Sam,\nBest, Kim");
    ASSERT_TRUE(set_selection("clipboard", "UTF8_STRING", "kept"));
    // Chromium's second read came 50 ms after its first on a loaded machine; a clipboard given back
    // between the two pastes the user's own contents. Its built-in rule keeps the text lent for that.
    SlowPastingWindow window(session().display(), 0ms, 100ms, "chromium");
    ASSERT_NO_FATAL_FAILURE(type_sig_for([&] { return window.pasted(); }, "Dear Sam,\nBest, Kim "));
    EXPECT_EQ(problems_, 0) << problem_texts_;
}

TEST_F(ExpansionEndToEnd, AUsersRuleForAProgramsQuietTimeDecidesWhatItsSecondReadGets) {
    // The program reads the text again 300 ms after its first read. Given the default quiet time the
    // user's clipboard is back by then; a rule that keeps the text lent for a second after the fetch
    // makes the second read get the expansion.
    struct Case {
        const char* rules;
        const char* second_read;
    };
    const Case cases[] = {
        {"", "kept"},
        {"rereader = quiet 1s\n", "Dear Sam,\nBest, Kim "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rules);
        restart_with_rules(c.rules);
        add(U"sig", U"Dear Sam,\nBest, Kim");
        ASSERT_TRUE(set_selection("clipboard", "UTF8_STRING", "kept"));
        SlowPastingWindow window(session().display(), 0ms, 300ms, "rereader");
        ASSERT_NO_FATAL_FAILURE(type_sig_for([&] { return window.pasted(); }, c.second_read));
    }
    EXPECT_EQ(problems_, 0) << problem_texts_;
}

TEST(ExpansionServiceStart, FailsWithAReasonWithoutADisplayOrWithoutRecord) {
    const std::string missing = missing_session_tools();
    if (!missing.empty()) GTEST_SKIP() << missing;
    {
        std::string error;
        auto session = XvfbSession::start(error, {"-extension", "RECORD"});
        ASSERT_NE(session, nullptr) << error;
        auto service = make_abbreviation_service();
        const Result<> started = service->start();
        EXPECT_NE(started.error().find("lacks the RECORD extension"), std::string::npos) << started.error();
    }
    const char* kept = std::getenv("DISPLAY");
    const std::string previous = kept ? kept : "";
    unsetenv("DISPLAY");
    auto service = make_abbreviation_service();
    const Result<> started = service->start();
    EXPECT_NE(started.error().find("DISPLAY is not set"), std::string::npos) << started.error();
    if (kept) setenv("DISPLAY", previous.c_str(), 1);
}

}  // namespace
}  // namespace brevix::e2e
