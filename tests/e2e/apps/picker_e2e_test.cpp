// The picker, fill-in forms, the caret mark, undo, switched-off categories and a taken chord, met as a
// user meets them: the real program on a desktop with a window manager, typed into real programs.
#include <gtest/gtest.h>

// After GoogleTest: Xlib defines None, which GoogleTest uses as a name.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app_targets.h"
#include "brevix_program.h"
#include "desktop.h"
#include "readable_text.h"

namespace brevix::e2e {
namespace {

// The tests search the picker for "quarterly", in lower case, and no other text in the setup holds
// that word, so Enter can pick only this one.
const std::string kReport = "Quarterly numbers are attached, Kim";
const std::string kAddress = "c/o Sam Lee, 123 Main St";
const std::string kWork = "Work text 42";
// The anchors keep a window whose title only contains these words from being taken for the picker.
const std::string kPickerTitle = "^Brevix Picker$";

// "meet" names the label Name twice and Place once, to show that the form asks for a repeated
// label once. "pers" sits in the category that the settings switch off, so it has to stay as
// typed, while "wk" from another category still expands.
BrevixProgram::Setup user_setup() {
    return {{{"General",
              {{"qn", kReport},
               {"addr", kAddress},
               {"meet", "Dear (input:Name), see you at (input:Place). Bye, (input:Name)!"},
               {"dr", "Dear (cursor), bye"}}},
             {"Personal", {{"pers", "a private text"}}},
             {"Work", {{"wk", kWork}}}},
            {},
            "switched off = \"Personal\"\nundo = on\n"};
}

// Gives the first thing that is missing, or an empty string when the test can run. `program` is
// looked up on the PATH under the same name that make_app_target gets.
std::string skip_reason(const std::string& program) {
    if (std::string missing = missing_session_tools(); !missing.empty()) return missing;
    for (const char* tool : {"openbox", "xprop", program.c_str()}) {
        if (!program_on_path(tool)) return std::string(tool) + " is not installed";
    }
    return {};
}

// Whether a window named as `pattern` is on the screen now.
bool shown(const XvfbSession& session, const std::string& pattern) {
    // xdotool search exits with a non-zero status when no window matches, which counts as not
    // shown. With --onlyvisible a window that still exists but is unmapped doesn't match either,
    // so a hidden picker counts as closed.
    const auto found = run_program({"xdotool", "search", "--onlyvisible", "--name", pattern},
                                   {"DISPLAY=" + session.display()}, 10s);
    return found && found->status == 0 && !found->output.empty();
}

// The parameter is the name of the program typed into. Expected counts are given relative to
// `count_` and add up over a whole test, not over one block of it.
class BrevixInPrograms : public ::testing::TestWithParam<std::string> {
protected:
    // A skip or a failed ASSERT leaves SetUp at once, and GoogleTest then doesn't run the test
    // body, so the tests can use the three pointers without checking them. Brevix and the target
    // both need the running desktop, so that comes first.
    void SetUp() override {
        if (const std::string reason = skip_reason(GetParam()); !reason.empty()) GTEST_SKIP() << reason;
        std::string error;
        desktop_ = Desktop::start(error);
        ASSERT_NE(desktop_, nullptr) << error;
        brevix_ = BrevixProgram::start(*desktop_, user_setup(), error);
        ASSERT_NE(brevix_, nullptr) << error;
        target_ = make_app_target(GetParam(), *desktop_, error, TerminalInput::kReadline);
        ASSERT_NE(target_, nullptr) << error;
        count_ = brevix_->count();
    }

    const XvfbSession& session() const { return desktop_->session(); }
    void begin(int number) {
        std::string error;
        ASSERT_TRUE(target_->begin(number, error)) << error;
    }
    // The saved count reaches `more` past the one at the start of the test.
    ::testing::AssertionResult counted(std::int64_t more) const {
        // `more` counts from the start of the test: after three counted insertions in earlier
        // blocks, a fourth is awaited with counted(4).
        if (brevix_->wait_for_count(count_ + more, 30s)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the count is " << brevix_->count() << ", expected " << count_ + more;
    }
    ::testing::AssertionResult holds(const std::string& expected) const {
        const std::string got = target_->read_back(expected);
        if (got == expected) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << GetParam() << ": " << describe_difference(expected, got);
    }
    // Presses the chord; true once the picker is on the screen.
    bool open_picker() const {
        // The window is looked for only if the key press was sent; an empty result after 15 s
        // means that no picker came up.
        return session().key({"ctrl+alt+space"}) &&
               !desktop_->find_window_matching(kPickerTitle, 15s).empty();
    }
    // The window goes some time after the key that closes it, so this polls instead of looking
    // once.
    bool closed(const std::string& pattern) const {
        return wait_until([&] { return !shown(session(), pattern); }, 10s);
    }

    // Members are destroyed in reverse order: the target goes first, then Brevix, and the desktop
    // that both run on goes last.
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<BrevixProgram> brevix_;
    std::unique_ptr<AppTarget> target_;
    std::int64_t count_ = 0;
};

// The three blocks share one running Brevix, so each block's count builds on the one before: 1 and
// 2 in the first, 3 in the second, 4 in the third.
TEST_P(BrevixInPrograms, ThePickerFindsATextByAWordOfItAndPutsItWhereTheCaretWas) {
    {
        SCOPED_TRACE("chosen with Enter");
        begin(1);
        // This text has to stay in front of the chosen one, which shows that the insertion happens
        // at the caret and replaces nothing.
        ASSERT_TRUE(session().type("see: "));
        ASSERT_TRUE(open_picker()) << "the chord did not open the picker";
        ASSERT_TRUE(session().type("quarterly"));
        ASSERT_TRUE(session().key({"Return"}));
        EXPECT_TRUE(closed(kPickerTitle));
        EXPECT_TRUE(counted(1));
        // The focus is back: keys land in the program, and a shortcut there expands.
        ASSERT_TRUE(session().type(" addr "));
        EXPECT_TRUE(counted(2));
        EXPECT_TRUE(holds("see: " + kReport + " " + kAddress + " "));
    }
    {
        SCOPED_TRACE("closed with Escape");
        begin(2);
        ASSERT_TRUE(session().type("one "));
        ASSERT_TRUE(open_picker()) << "the chord did not open the picker";
        // No text in the setup contains "zzz", and Escape leaves without a choice, so neither may
        // raise the count.
        ASSERT_TRUE(session().type("zzz"));
        ASSERT_TRUE(session().key({"Escape"}));
        EXPECT_TRUE(closed(kPickerTitle));
        // What was typed in the picker is no part of the word typed next.
        ASSERT_TRUE(session().type("addr "));
        // Only "addr" adds to the 2 reached before. Had "zzz" been kept, the word would end up as
        // "zzzaddr", which is no shortcut, and the count would stay at 2.
        EXPECT_TRUE(counted(3));
        EXPECT_TRUE(holds("one " + kAddress + " "));
    }
    {
        SCOPED_TRACE("expansion switched off");
        // Switching expansion off stops typed shortcuts only; the picker has to go on working.
        ASSERT_TRUE(brevix_->switch_expansion(false));
        begin(3);
        ASSERT_TRUE(session().type("addr "));
        ASSERT_TRUE(open_picker()) << "the chord did not open the picker";
        ASSERT_TRUE(session().type("quarterly"));
        ASSERT_TRUE(session().key({"Return"}));
        EXPECT_TRUE(closed(kPickerTitle));
        // The typed "addr " stays as it is and adds nothing, so the step from 3 to 4 comes from
        // the picker's choice alone.
        EXPECT_TRUE(counted(4));
        EXPECT_TRUE(holds("addr " + kReport));
    }
    EXPECT_EQ(brevix_->dismiss_message_boxes(), 0);
}

TEST_P(BrevixInPrograms, AFillInFormAsksForEachLabelOnceAndEscapeLeavesTheShortcut) {
    // The form's title carries the shortcut it was opened for.
    const std::string form = "^Brevix: meet$";
    {
        SCOPED_TRACE("filled in");
        begin(1);
        ASSERT_TRUE(session().type("meet "));
        ASSERT_FALSE(desktop_->find_window_matching(form, 15s).empty()) << "the form did not open";
        // The first field is Name and Tab leads to Place. As Name is asked for once, "Sam" fills
        // both of its places in the text and Return can follow the second field directly.
        ASSERT_TRUE(session().type("Sam"));
        ASSERT_TRUE(session().key({"Tab"}));
        ASSERT_TRUE(session().type("the pier"));
        ASSERT_TRUE(session().key({"Return"}));
        EXPECT_TRUE(closed(form));
        EXPECT_TRUE(counted(1));
        // Back in the program, what was typed in the form is no part of the next word.
        ASSERT_TRUE(session().type("addr "));
        EXPECT_TRUE(counted(2));
        EXPECT_TRUE(holds("Dear Sam, see you at the pier. Bye, Sam! " + kAddress + " "));
    }
    {
        // Leaving the form keeps the typed "meet " in the program and counts nothing, so the
        // "addr" typed after it takes the count from 2 to 3.
        SCOPED_TRACE("left with Escape");
        begin(2);
        ASSERT_TRUE(session().type("meet "));
        ASSERT_FALSE(desktop_->find_window_matching(form, 15s).empty()) << "the form did not open";
        ASSERT_TRUE(session().type("Kim"));
        ASSERT_TRUE(session().key({"Escape"}));
        EXPECT_TRUE(closed(form));
        ASSERT_TRUE(session().type("addr "));
        EXPECT_TRUE(counted(3));
        EXPECT_TRUE(holds("meet " + kAddress + " "));
        // Compares exactly: a form counted in spite of Escape would make it 4.
        EXPECT_EQ(brevix_->count(), count_ + 3);
    }
    EXPECT_EQ(brevix_->dismiss_message_boxes(), 0);
}

// The line goes from "Dear , bye " with the caret before the comma to "Dear Sam, bye ", then gets
// the address, and Backspace turns the address back into "addr". The count goes 1, 2, 1 and ends
// at 2.
TEST_P(BrevixInPrograms, KeysLandAtTheCaretMarkBackspaceTakesBackAndASwitchedOffCategoryStays) {
    begin(1);
    ASSERT_TRUE(session().type("dr "));
    // Waits for the expansion to be counted before typing on, as "Sam" is meant for the caret mark
    // inside it.
    ASSERT_TRUE(counted(1));
    ASSERT_TRUE(session().type("Sam"));
    // The caret is still in front of ", bye"; without End the next shortcut would be typed in the
    // middle of the line.
    ASSERT_TRUE(session().key({"End"}));
    ASSERT_TRUE(session().type("addr "));
    ASSERT_TRUE(counted(2));
    ASSERT_TRUE(session().key({"BackSpace"}));
    // The count has to fall here, from 2 back to 1, so the exact number is polled for.
    EXPECT_TRUE(wait_until([&] { return brevix_->count() == count_ + 1; }, 15s))
        << "undone, the saved count is " << brevix_->count() << ", expected " << count_ + 1;
    // "pers" is in the switched-off category.
    ASSERT_TRUE(session().type(" pers wk "));
    // The leading space parts "pers" from the restored "addr". "pers" adds nothing and "wk" takes
    // the count from 1 to 2.
    EXPECT_TRUE(counted(2));
    EXPECT_TRUE(holds("Dear Sam, bye addr pers " + kWork + " "));
    EXPECT_EQ(brevix_->count(), count_ + 2);
    EXPECT_EQ(brevix_->dismiss_message_boxes(), 0);
}

// GoogleTest takes only letters, digits and underscores in the name of a parameter, so a hyphen in
// a program's name becomes an underscore.
std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return name;
}

// Runs each of the three tests above once per program. A program that isn't installed skips its
// own runs and leaves the others alone.
INSTANTIATE_TEST_SUITE_P(Programs, BrevixInPrograms, ::testing::Values("xterm", "mousepad", "chromium"),
                         test_name);

// Without a window manager nobody gives the focus back for Brevix when its windows close.
TEST(BrevixWithoutAWindowManager, ThePickerAndTheFormGiveTheFocusBackToTheProgram) {
    if (const std::string reason = skip_reason("xterm"); !reason.empty()) GTEST_SKIP() << reason;
    std::string error;
    auto desktop = Desktop::start(error, Desktop::WindowManager::kNone);
    ASSERT_NE(desktop, nullptr) << error;
    auto brevix = BrevixProgram::start(*desktop, user_setup(), error);
    ASSERT_NE(brevix, nullptr) << error;
    auto target = make_app_target("xterm", *desktop, error, TerminalInput::kReadline);
    ASSERT_NE(target, nullptr) << error;
    ASSERT_TRUE(target->begin(1, error)) << error;
    const XvfbSession& session = desktop->session();
    const std::int64_t count = brevix->count();
    // Away from the terminal: a focus left to the root window would send keys where the pointer is.
    ASSERT_TRUE(session.xdotool({"mousemove", "1270", "790"}));

    ASSERT_TRUE(session.key({"ctrl+alt+space"}));
    ASSERT_FALSE(desktop->find_window_matching(kPickerTitle, 15s).empty()) << "the picker did not open";
    ASSERT_TRUE(session.type("quarterly"));
    ASSERT_TRUE(session.key({"Return"}));
    EXPECT_TRUE(brevix->wait_for_count(count + 1, 30s));
    // These keys reach the terminal only if the closed picker gave the focus back. The leading
    // space ends the inserted text's last word, so that "meet" stands alone as a shortcut.
    ASSERT_TRUE(session.type(" meet "));
    ASSERT_FALSE(desktop->find_window_matching("^Brevix: meet$", 15s).empty()) << "the form did not open";
    ASSERT_TRUE(session.type("Sam"));
    ASSERT_TRUE(session.key({"Tab"}));
    ASSERT_TRUE(session.type("home"));
    ASSERT_TRUE(session.key({"Return"}));
    EXPECT_TRUE(brevix->wait_for_count(count + 2, 30s));
    // The same check for the form: "ok" shows up in the terminal only if the focus returned there.
    ASSERT_TRUE(session.type("ok"));
    const std::string expected = kReport + " Dear Sam, see you at home. Bye, Sam! ok";
    const std::string got = target->read_back(expected);
    EXPECT_EQ(got, expected) << describe_difference(expected, got);
}

// Another program holding the chord, as a desktop's own shortcut would.
class ChordHolder final {
public:
    // On a display that can't be opened the pointer stays null and nothing is grabbed, which
    // holds() tells the test.
    explicit ChordHolder(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        if (!display_) return;
        const KeyCode space = XKeysymToKeycode(display_, XK_space);
        // Mod1 is Alt on the usual keyboard map. A grab on the root window takes the chord
        // whichever window has the focus.
        XGrabKey(display_, space, ControlMask | Mod1Mask, DefaultRootWindow(display_), False, GrabModeAsync,
                 GrabModeAsync);
        // Xlib buffers requests. XSync waits until the server has handled the grab, so Brevix,
        // started afterwards, finds the chord taken.
        XSync(display_, False);
    }
    // Closing the connection also releases the grab, so the holder has to live as long as the
    // chord is to stay taken.
    ~ChordHolder() {
        if (display_) XCloseDisplay(display_);
    }
    // A copy would close the same display a second time.
    ChordHolder(const ChordHolder&) = delete;
    ChordHolder& operator=(const ChordHolder&) = delete;
    bool holds() const { return display_ != nullptr; }

private:
    Display* display_;
};

TEST(BrevixWithATakenChord, SaysSoInABoxAndKeepsExpanding) {
    if (const std::string reason = skip_reason("xterm"); !reason.empty()) GTEST_SKIP() << reason;
    std::string error;
    auto desktop = Desktop::start(error);
    ASSERT_NE(desktop, nullptr) << error;
    // Comes before Brevix starts, so that the chord is gone when Brevix asks for it, and stays in
    // scope to the end of the test.
    const ChordHolder holder(desktop->session().display());
    ASSERT_TRUE(holder.holds());
    auto brevix = BrevixProgram::start(*desktop, {{"addr", kAddress}}, error);
    ASSERT_NE(brevix, nullptr) << error;
    // Waits for any box first, so that a missing box and a box with another text fail with
    // different messages.
    EXPECT_TRUE(wait_until([&] { return !brevix->message_boxes().empty(); }, 15s)) << "no box was shown";
    EXPECT_TRUE(brevix->shows(
        "Ctrl+Alt+Space is already used by another program; choose another chord in Settings.", 15s));

    auto target = make_app_target("xterm", *desktop, error);
    ASSERT_NE(target, nullptr) << error;
    ASSERT_TRUE(target->begin(1, error)) << error;
    const std::int64_t count = brevix->count();
    ASSERT_TRUE(desktop->session().type("addr "));
    EXPECT_TRUE(brevix->wait_for_count(count + 1, 30s));
    EXPECT_EQ(target->read_back(kAddress + " "), kAddress + " ");
    // Exactly one box: the taken chord is reported once, and expanding "addr" adds no further
    // report.
    EXPECT_EQ(brevix->dismiss_message_boxes(), 1);
}

}  // namespace
}  // namespace brevix::e2e
