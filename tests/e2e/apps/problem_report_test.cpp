// A problem met while the user types in another program is reported by the real program in a box
// that leaves the keyboard focus where it was, under a window manager that gives new windows the focus.
#include <gtest/gtest.h>

#include <string>

#include "app_targets.h"
#include "brevix_program.h"
#include "desktop.h"

namespace brevix::e2e {
namespace {

std::string focused_window(const XvfbSession& session) {
    const auto result = run_program({"xdotool", "getwindowfocus"}, {"DISPLAY=" + session.display()}, 10s);
    return result && result->status == 0 ? result->output : std::string();
}

TEST(ProblemReport, ABoxAboutAFailedPasteLeavesTheFocusInTheProgramTypedIn) {
    if (const std::string missing = missing_session_tools(); !missing.empty()) GTEST_SKIP() << missing;
    for (const char* tool : {"openbox", "xprop", "lxterminal"}) {
        if (!program_on_path(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    std::string error;
    auto desktop = Desktop::start(error);
    ASSERT_NE(desktop, nullptr) << error;
    // LXTerminal hands Ctrl+V to its program: nobody asks for a pasted text (one with a line break),
    // and Brevix reports it. Short texts are still typed.
    auto brevix = BrevixProgram::start(*desktop, {{"addr", "123 Main St"}, {"sig", "Dear Sam,\nBest, Kim"}},
                                       error, "lxterminal = ctrl+v\n");
    ASSERT_NE(brevix, nullptr) << error;
    auto target = make_app_target("lxterminal", *desktop, error, TerminalInput::kBytes);
    ASSERT_NE(target, nullptr) << error;
    ASSERT_TRUE(target->begin(1, error)) << error;
    const XvfbSession& session = desktop->session();
    const std::string focus = focused_window(session);
    ASSERT_FALSE(focus.empty());
    const std::int64_t count = brevix->count();

    ASSERT_TRUE(session.type("sig ", 40));
    // Typing on ends Brevix's wait for the program.
    ASSERT_TRUE(session.type("x", 40));
    ASSERT_TRUE(wait_until([&] { return !brevix->message_boxes().empty(); }, 30s))
        << "no problem report was shown";
    EXPECT_EQ(focused_window(session), focus);
    // What the user types next still goes to the terminal, and expands there.
    ASSERT_TRUE(session.type(" addr ", 40));
    EXPECT_TRUE(brevix->wait_for_count(count + 1, 30s));
    EXPECT_TRUE(wait_until(
        [&] {
            const auto content = target->content_now();
            return content && content->find("123 Main St ") != std::string::npos;
        },
        15s))
        << "the terminal holds: " << ::testing::PrintToString(target->content_now().value_or(""));
    EXPECT_EQ(focused_window(session), focus);
    EXPECT_EQ(brevix->dismiss_message_boxes(), 1);
}

}  // namespace
}  // namespace brevix::e2e
