#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "abbreviation/fake/fake_abbreviation_service.h"
#include "app/brevix_app.h"
#include "qt_print.h"
#include "scripted_dialogs.h"

namespace brevix {
namespace {

class ListenerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeAbbreviationService* service = nullptr;
    testing::ScriptedDialogs* dialogs = nullptr;
    Moment now{2025, 3, 5, 3, 14, 7};
    std::unique_ptr<BrevixApp> app;

    QString path() const { return dir.filePath(QStringLiteral(".brevix_data.json")); }

    void start_with(const QByteArray& file) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        BrevixAppDeps deps;
        auto fake = std::make_unique<FakeAbbreviationService>();
        service = fake.get();
        deps.service = std::move(fake);
        auto scripted = std::make_unique<testing::ScriptedDialogs>();
        dialogs = scripted.get();
        deps.dialogs = std::move(scripted);
        deps.data_file = path();
        deps.clock = [this] { return now; };
        app = std::make_unique<BrevixApp>(std::move(deps));
    }

    std::vector<std::u32string> registered() const {
        std::vector<std::u32string> out;
        for (const auto& r : service->registrations()) out.push_back(r.shortcut);
        return out;
    }

    ExpansionCount saved_count() const { return load_data(path()).expansions; }
};

const QByteArray kTwoCategories =
    R"json({"snippets": {"General": {"addr": "12 Main St", "sig": "(date)"}, "Work": {"addr": "Office", "Mtg": "x"},
        "Empty": {}}, "expansions": 7})json";

TEST_F(ListenerTest, SwitchingOnRegistersEveryCategoryInMapOrderAndOffRemovesAll) {
    start_with(kTwoCategories);
    EXPECT_EQ(service->start_count(), 0) << "the service is not touched before the switch";

    app->toggle_active();
    EXPECT_TRUE(app->active);
    EXPECT_EQ(app->toggle_btn->text(), QStringLiteral("Disable Brevix"));
    EXPECT_EQ(app->status_lbl->text(), QStringLiteral("● ON"));
    EXPECT_EQ(registered(), (std::vector<std::u32string>{U"addr", U"sig", U"addr", U"Mtg"}));
    // The first registration of a shortcut held twice is the one that expands.
    EXPECT_EQ(service->simulate_expansion(U"addr"), U"12 Main St");

    app->toggle_active();
    EXPECT_FALSE(app->active);
    EXPECT_EQ(app->toggle_btn->text(), QStringLiteral("Enable Brevix"));
    EXPECT_EQ(app->status_lbl->text(), QStringLiteral("● OFF"));
    EXPECT_TRUE(service->registrations().empty());
    EXPECT_EQ(service->simulate_expansion(U"addr"), std::nullopt);
}

TEST_F(ListenerTest, RestartRegistersTheCurrentMapOnlyWhileOn) {
    start_with(R"json({"snippets": {"General": {"a": "1"}}})json");
    app->snippets[QStringLiteral("General")].insert_or_assign(QStringLiteral("b"), QStringLiteral("2"));
    app->_restart_listener();
    EXPECT_EQ(service->start_count(), 0);
    EXPECT_TRUE(service->registrations().empty());

    app->toggle_active();
    EXPECT_EQ(registered(), (std::vector<std::u32string>{U"a", U"b"}));
    app->snippets[QStringLiteral("General")].erase(QStringLiteral("a"));
    app->_restart_listener();
    EXPECT_EQ(registered(), (std::vector<std::u32string>{U"b"}));
}

TEST_F(ListenerTest, SwitchingOnAnEmptyMapShowsTheOnLookAndRegistersNothing) {
    start_with(R"json({"snippets": {"A": {}, "B": {}}})json");
    app->toggle_active();
    EXPECT_TRUE(app->active);
    EXPECT_EQ(app->status_lbl->text(), QStringLiteral("● ON"));
    EXPECT_TRUE(service->registrations().empty());
}

TEST_F(ListenerTest, VariablesAreFilledInAtTheMomentOfEachExpansion) {
    start_with(R"json({"snippets": {"General": {"d": "(date) (time)"}}})json");
    app->toggle_active();
    EXPECT_EQ(service->simulate_expansion(U"d"), U"March 05, 2025 02:07 PM");
    now = Moment{2025, 3, 6, 4, 0, 10};
    EXPECT_EQ(service->simulate_expansion(U"d"), U"March 06, 2025 12:10 AM");
}

TEST_F(ListenerTest, EachReportRaisesSavesAndShowsTheCount) {
    start_with(kTwoCategories);
    app->toggle_active();
    ASSERT_TRUE(service->simulate_expansion(U"sig"));
    // The report only posts; the count changes on the UI thread.
    EXPECT_EQ(app->expansion_count, 7u);
    QCoreApplication::processEvents();
    EXPECT_EQ(app->expansion_count, 8u);
    EXPECT_EQ(saved_count(), 8u);
    EXPECT_EQ(app->use_count_lbl->text(), QStringLiteral("8 total expansions"));
    EXPECT_EQ(load_data(path()).snippets.find(QStringLiteral("Work"))->size(), 2u);
}

TEST_F(ListenerTest, ReportsFromTheServiceThreadAreAllCounted) {
    start_with(kTwoCategories);
    app->toggle_active();
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(service->simulate_expansion(i % 2 ? U"addr" : U"Mtg",
                                                FakeAbbreviationService::ReportThread::kOwnThread));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(app->expansion_count, 57u);
    EXPECT_EQ(saved_count(), 57u);
    EXPECT_EQ(app->use_count_lbl->text(), QStringLiteral("57 total expansions"));
}

TEST_F(ListenerTest, FailedSaveKeepsTheRaisedCountAndTheOldLabelThenTheNextSaveCatchesUp) {
    start_with(kTwoCategories);
    app->toggle_active();
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(QDir().mkdir(path()));  // a folder in the file's place makes every save fail
    service->simulate_expansion(U"sig");
    service->simulate_expansion(U"sig");
    QCoreApplication::processEvents();
    EXPECT_EQ(app->expansion_count, 9u);
    EXPECT_EQ(app->use_count_lbl->text(), QStringLiteral("7 total expansions"));
    ASSERT_EQ(dialogs->shown.size(), 1u) << "one box for a run of failed saves";
    EXPECT_EQ(dialogs->shown[0].kind, QStringLiteral("error"));
    // A change the user makes is answered even after that.
    dialogs->texts.push_back(QStringLiteral("Later"));
    app->add_category();
    ASSERT_EQ(dialogs->shown.size(), 3u);
    EXPECT_EQ(dialogs->shown[2].kind, QStringLiteral("error"));

    ASSERT_TRUE(QDir().rmdir(path()));
    service->simulate_expansion(U"sig");
    QCoreApplication::processEvents();
    EXPECT_EQ(saved_count(), 10u);
    EXPECT_EQ(app->use_count_lbl->text(), QStringLiteral("10 total expansions"));
}

TEST_F(ListenerTest, AServiceThatCannotStartLeavesTheSwitchOffAndSaysWhy) {
    start_with(kTwoCategories);
    service->fail_start_with("No X display is available.");
    app->toggle_active();
    EXPECT_FALSE(app->active);
    EXPECT_EQ(app->toggle_btn->text(), QStringLiteral("Enable Brevix"));
    EXPECT_EQ(app->status_lbl->text(), QStringLiteral("● OFF"));
    EXPECT_TRUE(service->registrations().empty());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].kind, QStringLiteral("warning"));
    EXPECT_TRUE(dialogs->shown[0].text.contains(QStringLiteral("No X display is available.")));

    service->fail_start_with("");
    app->toggle_active();
    EXPECT_TRUE(app->active);
    EXPECT_EQ(service->registrations().size(), 4u);
}

TEST_F(ListenerTest, ProblemsWhileTypingAreShownOnTheUiThread) {
    start_with(kTwoCategories);
    app->toggle_active();
    service->simulate_problem("Brevix cannot type into this program.");
    EXPECT_TRUE(dialogs->shown.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, QStringLiteral("Brevix cannot type into this program."));
}

TEST_F(ListenerTest, QuittingRemovesEveryRegistration) {
    start_with(kTwoCategories);
    app->toggle_active();
    const int removals = service->remove_all_count();
    BrevixApp* window = app.release();  // force_quit destroys the window itself
    window->force_quit();
    EXPECT_EQ(service->remove_all_count(), removals + 1);
    EXPECT_TRUE(service->registrations().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace brevix
