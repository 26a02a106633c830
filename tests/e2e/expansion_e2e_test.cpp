#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include "abbreviation/service.h"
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
        std::string error;
        ASSERT_TRUE(service_->start(error)) << error;
        service_->set_problem_report([this](const std::string&) { ++problems_; });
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

    static XvfbSession* session_;
    static std::string* skip_reason_;
    static std::string* start_error_;
    std::unique_ptr<AbbreviationService> service_;
    std::unique_ptr<XtermTarget> target_;
    std::atomic<int> reports_ = 0;
    std::atomic<int> problems_ = 0;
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

TEST(ExpansionServiceStart, FailsWithAReasonWithoutADisplayOrWithoutRecord) {
    const std::string missing = missing_session_tools();
    if (!missing.empty()) GTEST_SKIP() << missing;
    {
        std::string error;
        auto session = XvfbSession::start(error, {"-extension", "RECORD"});
        ASSERT_NE(session, nullptr) << error;
        auto service = make_abbreviation_service();
        EXPECT_FALSE(service->start(error));
        EXPECT_NE(error.find("lacks the RECORD extension"), std::string::npos) << error;
    }
    const char* kept = std::getenv("DISPLAY");
    const std::string previous = kept ? kept : "";
    unsetenv("DISPLAY");
    auto service = make_abbreviation_service();
    std::string error;
    EXPECT_FALSE(service->start(error));
    EXPECT_NE(error.find("DISPLAY is not set"), std::string::npos) << error;
    if (kept) setenv("DISPLAY", previous.c_str(), 1);
}

}  // namespace
}  // namespace brevix::e2e
