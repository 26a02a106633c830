#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "store/data_file.h"
#include "xvfb_session.h"

namespace brevix::e2e {
namespace {

// Where the toolbar's switch sits in the window: 24 px in, below the 64 px header, the 1 px divider and
// the toolbar's 14 px top margin; the button is 155 x 38.
constexpr int kToggleX = 24 + 155 / 2;
constexpr int kToggleY = 64 + 1 + 14 + 38 / 2;

ExpansionCount saved_count(const QString& path) {
    return load_data(path).expansions;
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

    QTemporaryDir home;
    const QString data_file = home.filePath(QStringLiteral(".brevix_data.json"));
    {
        QFile f(data_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"json({"snippets": {"General": {"addr": "123 Main St, (year)"}}, "expansions": 41})json");
    }
    auto program = session->launch(
        {BREVIX_PROGRAM}, {"HOME=" + home.path().toStdString(), "QT_QPA_PLATFORM=xcb", "LANG=C.UTF-8"});
    ASSERT_NE(program, nullptr);
    const std::string window = session->find_window("Brevix", 20s);
    ASSERT_FALSE(window.empty()) << "the Brevix window did not appear";

    auto before = XtermTarget::open(*session, error);
    ASSERT_NE(before, nullptr) << error;
    ASSERT_TRUE(session->type("addr "));
    ASSERT_TRUE(session->key({"Return"}));
    EXPECT_EQ(before->finish(), "addr \n") << "nothing expands before the switch is on";

    // The click is handled on the program's own event loop: type until the switch has gone on.
    const std::string year = QDate::currentDate().toString(QStringLiteral("yyyy")).toStdString();
    const std::string expanded = "123 Main St, " + year + " \n";
    ASSERT_TRUE(session->click(window, kToggleX, kToggleY));
    std::string typed;
    for (int attempt = 0; attempt < 20 && typed != expanded; ++attempt)
        typed = type_into_new_target(*session, "addr ");
    EXPECT_EQ(typed, expanded);
    EXPECT_TRUE(wait_until([&] { return saved_count(data_file) == 42; }, 10s))
        << "the count in the data file is " << saved_count(data_file);

    // And until it has gone off again; from then on nothing expands and nothing is counted.
    ASSERT_TRUE(session->click(window, kToggleX, kToggleY));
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
