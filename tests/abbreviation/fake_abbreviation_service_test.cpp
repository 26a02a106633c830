/*
 * Exercises the fake service that stands in for a real one: it records registrations and calls,
 * fails starts on request and plays expansions and problems by hand. Each test builds its own
 * fake, so no state passes between them. Callbacks write into locals of the test, which are read
 * once the triggering call has returned.
 */
#include "abbreviation/fake/fake_abbreviation_service.h"

#include <gtest/gtest.h>

#include <thread>

namespace brevix {
namespace {

TEST(FakeAbbreviationService, RecordsRegistrationsAndScriptsStartFailures) {
    FakeAbbreviationService fake;
    EXPECT_TRUE(fake.start().ok());
    fake.fail_start_with("No keyboard here.");
    EXPECT_EQ(fake.start().error(), "No keyboard here.");
    // A failed start counts too: one that succeeded and one that failed make 2.
    EXPECT_EQ(fake.start_count(), 2);

    // "b" goes in before "a", so the index checks below would fail if the registrations were
    // sorted.
    fake.register_abbreviation(U"b", [] { return U"second"; }, {});
    fake.register_abbreviation(U"a", [] { return U"first"; }, {});
    ASSERT_EQ(fake.registrations().size(), 2u);
    EXPECT_EQ(fake.registrations()[0].shortcut, U"b");
    EXPECT_EQ(fake.registrations()[1].text(), U"first");
    fake.remove_all();
    EXPECT_TRUE(fake.registrations().empty());
    EXPECT_EQ(fake.remove_all_count(), 1);
}

TEST(FakeAbbreviationService, LogsEveryCallInOrderIntoALogThatOutlivesIt) {
    // Declared outside the block and shared with the fake, so the log can still be read after the
    // fake is destroyed.
    std::shared_ptr<FakeAbbreviationService::CallLog> log;
    std::vector<std::string> observed;
    {
        FakeAbbreviationService fake;
        log = fake.call_log();
        fake.on_call([&](const std::string& call) { observed.push_back(call + " seen"); });
        ASSERT_TRUE(fake.start().ok());
        EXPECT_TRUE(fake.watching());
        fake.remove_all();
        fake.register_abbreviation(U"caf\u00e9", [] { return U"x"; }, {});
        fake.stop();
        EXPECT_FALSE(fake.watching());
        EXPECT_TRUE(fake.registrations().empty()) << "stopping drops the registrations";
    }
    // Four entries exactly: stopping drops the registrations without logging a remove_all, and
    // destroying the fake logs nothing. The shortcut is logged in UTF-8, so its last letter takes
    // two bytes.
    EXPECT_EQ(*log,
              (FakeAbbreviationService::CallLog{"start", "remove_all", "register caf\xc3\xa9", "stop"}));
    EXPECT_EQ(observed, (std::vector<std::string>{"start seen", "remove_all seen",
                                                  "register caf\xc3\xa9 seen", "stop seen"}));
}

TEST(FakeAbbreviationService, SimulatedExpansionUsesTheFirstRegistrationAndReportsOnTheAskedThread) {
    FakeAbbreviationService fake;
    int calls = 0;
    std::thread::id reported_on;
    fake.register_abbreviation(
        U"dup", [&] { return U"call " + std::u32string(1, U'0' + ++calls); },
        [&] { reported_on = std::this_thread::get_id(); });
    fake.register_abbreviation(
        U"dup", [] { return U"later"; }, [] { FAIL() << "the second registration reported"; });

    EXPECT_EQ(fake.simulate_expansion(U"dup"), U"call 1");
    EXPECT_EQ(reported_on, std::this_thread::get_id());
    // reported_on is read next without a lock, so the report must have finished on its own thread
    // before this call returns.
    EXPECT_EQ(fake.simulate_expansion(U"dup", FakeAbbreviationService::ReportThread::kOwnThread), U"call 2");
    EXPECT_NE(reported_on, std::this_thread::get_id());
    EXPECT_EQ(fake.simulate_expansion(U"none"), std::nullopt);

    std::string problem;
    fake.set_problem_report([&](const std::string& description) { problem = description; });
    fake.simulate_problem("cannot type");
    EXPECT_EQ(problem, "cannot type");
}

}  // namespace
}  // namespace brevix
