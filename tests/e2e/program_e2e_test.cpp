#include <gtest/gtest.h>

#include <QDate>
#include <QString>

#include "launched_program.h"
#include "saved_data.h"
#include "store/data_file.h"

namespace brevix::e2e {
namespace {

ExpansionCount saved_count(const QString& path) {
    return saved_data(path).expansions;
}

// Types `text` and Return into a fresh xterm and returns what reached it.
std::string type_into_new_target(const XvfbSession& session, const std::string& text) {
    std::string error;
    auto target = XtermTarget::open(session, error);
    if (!target) return "(" + error + ")";
    if (!session.type(text) || !session.key({"Return"})) return "(typing failed)";
    return target->finish();
}

// The real program, started as a user would, switched on with a click and typed into from another client.
TEST(ProgramEndToEnd, SwitchedOnItExpandsInAnotherClientAndSavesTheCount) {
    if (const std::string missing = missing_session_tools(); !missing.empty()) GTEST_SKIP() << missing;
    std::string error;
    auto session = XvfbSession::start(error);
    ASSERT_NE(session, nullptr) << error;

    auto program = LaunchedProgram::start(
        *session, BREVIX_PROGRAM,
        R"json({"snippets": {"General": {"addr": "123 Main St, (year)"}}, "expansions": 41})json", error);
    ASSERT_NE(program, nullptr) << error;
    const QString data_file = QString::fromStdString(program->data_file());

    auto before = XtermTarget::open(*session, error);
    ASSERT_NE(before, nullptr) << error;
    ASSERT_TRUE(session->type("addr "));
    ASSERT_TRUE(session->key({"Return"}));
    EXPECT_EQ(before->finish(), "addr \n") << "nothing expands before the switch is on";

    // The click is handled on the program's own event loop: type until the switch has gone on.
    const std::string year = QDate::currentDate().toString(QStringLiteral("yyyy")).toStdString();
    const std::string expanded = "123 Main St, " + year + " \n";
    ASSERT_TRUE(program->click_switch());
    std::string typed;
    for (int attempt = 0; attempt < 20 && typed != expanded; ++attempt)
        typed = type_into_new_target(*session, "addr ");
    EXPECT_EQ(typed, expanded);
    EXPECT_TRUE(wait_until([&] { return saved_count(data_file) == 42; }, 10s))
        << "the count in the data file is " << saved_count(data_file);

    // And until it has gone off again; from then on nothing expands and nothing is counted.
    ASSERT_TRUE(program->click_switch());
    ExpansionCount expanded_before_off = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        typed = type_into_new_target(*session, "addr ");
        if (typed != expanded) break;
        ++expanded_before_off;
    }
    EXPECT_EQ(typed, "addr \n") << "shortcuts still expand once the switch is off";
    EXPECT_EQ(type_into_new_target(*session, "addr "), "addr \n");
    EXPECT_EQ(saved_count(data_file), 42u + expanded_before_off);
}

}  // namespace
}  // namespace brevix::e2e
