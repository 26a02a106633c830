/*
 * Tests how ServiceBase holds problems until someone listens. A problem said before a report is
 * set is kept and handed over inside set_problem_report, while a later one goes straight to the
 * current report.
 */
#include "abbreviation/service_base.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brevix {
namespace {

// A backend that only reports problems, as the X11 one does while it starts.
class ReportingService final : public ServiceBase {
public:
    Result<> start() override { return {}; }
    void say(const std::string& problem) { report_problem(problem); }
};

TEST(ServiceBase, ProblemsMetBeforeAReportIsSetReachItWhenItIs) {
    ReportingService service;
    service.say("rules file line 3");
    std::vector<std::string> heard;
    // The callback is called during this very call, so heard must already exist.
    service.set_problem_report([&](const std::string& problem) { heard.push_back(problem); });
    EXPECT_EQ(heard, std::vector<std::string>{"rules file line 3"});
    service.say("later");
    EXPECT_EQ(heard, (std::vector<std::string>{"rules file line 3", "later"}));
    // Handed over once, not again to the next report.
    std::vector<std::string> next;
    service.set_problem_report([&](const std::string& problem) { next.push_back(problem); });
    EXPECT_TRUE(next.empty());
}

TEST(ServiceBase, KeepsOnlyAFewProblemsWhileNobodyListens) {
    ReportingService service;
    // Far more than may be kept, so the store must stop growing. The check on the front shows that
    // the earliest problem is among those that stay.
    for (int i = 0; i < 100; ++i) service.say("problem " + std::to_string(i));
    std::vector<std::string> heard;
    service.set_problem_report([&](const std::string& problem) { heard.push_back(problem); });
    ASSERT_FALSE(heard.empty());
    EXPECT_LT(heard.size(), 100u);
    EXPECT_EQ(heard.front(), "problem 0");
}

}  // namespace
}  // namespace brevix
