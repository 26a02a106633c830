/*
 * Follows shortcuts from the data file through the window into a fake service, and follows
 * expansions back from the service into the saved count. A test writes a data file, builds the
 * window on it, switches expansion on and then plays the user or the service. What the service
 * reports is only posted, so a test has to settle before it looks at the count or the file.
 * Scripted dialogs answer from queues the test fills beforehand and list what was shown. The last
 * tests take the same route for fill-in texts, undo, the settings, the picker and a change of data
 * file.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <optional>

#include "abbreviation/fake/fake_abbreviation_service.h"
#include "app/brevix_app.h"
#include "app/picker_control.h"
#include "app/settings_keeper.h"
#include "app_harness.h"
#include "event_pump.h"
#include "map_fixtures.h"
#include "picker/picker_window.h"
#include "qt_print.h"
#include "store/settings_file.h"

namespace brevix {
namespace {

// The service and dialogs pointers are null until start_with or the test itself fills them. The
// window is declared last and so destroyed first, while the clock value and the folder it uses
// still exist.
class ListenerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeAbbreviationService* service = nullptr;
    testing::ScriptedDialogs* dialogs = nullptr;
    // The last two numbers are the hour and the minute: 14 and 7 come out as "02:07 PM". The
    // window's clock reads this member at each call, so a test moves time by assigning to it.
    Moment now{2025, 3, 5, 3, 14, 7};
    std::unique_ptr<BrevixApp> app;

    QString path() const { return dir.filePath(QStringLiteral(".brevix_data.json")); }

    // The file has to be in place before the window is built, because the window starts from what
    // it finds there.
    void start_with(const QByteArray& file) {
        testing::write_all(path(), file);
        testing::AppParts parts = testing::make_app(path(), [this] { return now; });
        service = parts.service;
        dialogs = parts.dialogs;
        app = std::move(parts.app);
    }

    // Keeps the order of registration and any repeats, since that order decides which text a
    // shortcut held twice expands to.
    std::vector<std::u32string> registered() const {
        std::vector<std::u32string> out;
        for (const auto& r : service->registrations()) out.push_back(r.shortcut);
        return out;
    }

    // Reads the file afresh, so a count raised in memory but not written does not pass.
    ExpansionCount saved_count() const { return load_data(path()).expansions; }
    // Takes what the service posted, and waits until what it counted is saved (or its save failed).
    void settle() const {
        // The posted reports must be delivered first. Until then no save has been asked for, and
        // the wait below could end at once with nothing counted.
        QCoreApplication::processEvents();
        ASSERT_TRUE(testing::pump_until([this] { return !app->store().saving_pending(); }));
    }
};

// "addr" stands in two categories to show which one wins, "Empty" adds no registration, and the
// count starts at 7 so that a lost or reset count is noticed.
const QByteArray kTwoCategories =
    R"json({"snippets": {"General": {"addr": "12 Main St", "sig": "(date)"}, "Work": {"addr": "Office", "Mtg": "x"},
        "Empty": {}}, "expansions": 7})json";

TEST_F(ListenerTest, SwitchingOnRegistersEveryCategoryInMapOrderAndOffRemovesAll) {
    start_with(kTwoCategories);
    EXPECT_EQ(service->start_count(), 0) << "the service is not touched before the switch";

    app->toggle_active();
    EXPECT_TRUE(app->active());
    EXPECT_EQ(app->toggle_btn()->text(), QStringLiteral("Disable Brevix"));
    EXPECT_EQ(app->status_lbl()->text(), QStringLiteral("● ON"));
    EXPECT_EQ(registered(), (std::vector<std::u32string>{U"addr", U"sig", U"addr", U"Mtg"}));
    // The first registration of a shortcut held twice is the one that expands.
    EXPECT_EQ(service->simulate_expansion(U"addr"), U"12 Main St");

    app->toggle_active();
    EXPECT_FALSE(app->active());
    EXPECT_EQ(app->toggle_btn()->text(), QStringLiteral("Enable Brevix"));
    EXPECT_EQ(app->status_lbl()->text(), QStringLiteral("● OFF"));
    EXPECT_TRUE(service->registrations().empty());
    // No value means that the shortcut did not fire, which differs from firing with an empty text.
    EXPECT_EQ(service->simulate_expansion(U"addr"), std::nullopt);
}

TEST_F(ListenerTest, RestartRegistersTheCurrentMapOnlyWhileOn) {
    start_with(R"json({"snippets": {"General": {"a": "1"}}})json");
    ASSERT_TRUE(applied(
        app->store().set_shortcut(QStringLiteral("General"), QStringLiteral("b"), QStringLiteral("2"))));
    // With the switch off, a restart must not start the service, even though the map has just
    // changed.
    app->_restart_listener();
    EXPECT_EQ(service->start_count(), 0);
    EXPECT_TRUE(service->registrations().empty());

    app->toggle_active();
    EXPECT_EQ(registered(), (std::vector<std::u32string>{U"a", U"b"}));
    // A saved change re-registers by itself.
    ASSERT_TRUE(applied(app->store().delete_shortcut(QStringLiteral("General"), QStringLiteral("a"))));
    EXPECT_EQ(registered(), (std::vector<std::u32string>{U"b"}));
}

TEST_F(ListenerTest, AChangeRegistersOnlyWhatItTouchedAndTheFirstCategoryHoldingAShortcutWins) {
    start_with(kTwoCategories);
    app->toggle_active();
    const QString general = QStringLiteral("General");
    const QString work = QStringLiteral("Work");
    // One change to the map with the exact service calls it may cause. An empty optional in addr
    // or mtg means that the shortcut must no longer expand.
    struct Case {
        const char* what;
        std::function<StoreResult()> change;
        std::vector<std::string> calls;
        std::optional<std::u32string> addr, mtg;
    };
    // The cases build on one another, so their order matters: the second expects "Office 2"
    // because the first one stored it. A touched shortcut is removed and then registered from the
    // first category that holds it, so changing Work's copy registers General's "12 Main St"
    // again. Deleting Work removes both of its shortcuts but registers only "addr", as no other
    // category holds "Mtg".
    const std::vector<Case> cases = {
        {"a later category's copy changes: the first still expands",
         [&] { return app->store().set_shortcut(work, QStringLiteral("addr"), QStringLiteral("Office 2")); },
         {"remove addr", "register addr"},
         U"12 Main St",
         U"x"},
        {"the first copy goes: the next one expands",
         [&] { return app->store().delete_shortcut(general, QStringLiteral("addr")); },
         {"remove addr", "register addr"},
         U"Office 2",
         U"x"},
        {"an earlier category gains it again",
         [&] { return app->store().set_shortcut(general, QStringLiteral("addr"), QStringLiteral("Home")); },
         {"remove addr", "register addr"},
         U"Home",
         U"x"},
        {"a category goes with its shortcuts",
         [&] { return app->store().delete_category(work); },
         {"remove addr", "remove Mtg", "register addr"},
         U"Home",
         std::nullopt},
    };
    for (const Case& c : cases) {
        const std::size_t before = service->calls().size();
        ASSERT_TRUE(applied(c.change())) << c.what;
        // Cuts out the calls made by this change alone; the log also holds those of switching on
        // and of the earlier cases.
        const std::vector<std::string> calls(service->calls().begin() + static_cast<std::ptrdiff_t>(before),
                                             service->calls().end());
        EXPECT_EQ(calls, c.calls) << c.what;
        EXPECT_EQ(service->simulate_expansion(U"addr"), c.addr) << c.what;
        EXPECT_EQ(service->simulate_expansion(U"Mtg"), c.mtg) << c.what;
        EXPECT_EQ(service->simulate_expansion(U"sig"), U"March 05, 2025") << c.what << ": untouched";
    }
}

TEST_F(ListenerTest, AShortcutOfASwitchedOffCategoryIsNotRegisteredAgainByAChange) {
    start_with(kTwoCategories);
    // With General off before the start, Work's copy is the first one left, so "addr" gives
    // "Office" although General comes first in the map.
    ASSERT_TRUE(app->settings().switch_category(QStringLiteral("General"), false));
    app->toggle_active();
    ASSERT_EQ(service->simulate_expansion(U"addr"), U"Office");
    // The change is stored in General, yet registering "addr" again must pass over that category
    // and settle on Work's text.
    ASSERT_TRUE(applied(app->store().set_shortcut(QStringLiteral("General"), QStringLiteral("addr"),
                                                  QStringLiteral("Home"))));
    EXPECT_EQ(service->simulate_expansion(U"addr"), U"Office");
    ASSERT_TRUE(applied(
        app->store().set_shortcut(QStringLiteral("General"), QStringLiteral("new"), QStringLiteral("n"))));
    // The shortcut is in the map, but the one category that holds it is off.
    EXPECT_EQ(service->simulate_expansion(U"new"), std::nullopt);
}

TEST_F(ListenerTest, SwitchingOnAnEmptyMapShowsTheOnLookAndRegistersNothing) {
    // Having nothing to register is not a failed start: the window still goes to its on state.
    start_with(R"json({"snippets": {"A": {}, "B": {}}})json");
    app->toggle_active();
    EXPECT_TRUE(app->active());
    EXPECT_EQ(app->status_lbl()->text(), QStringLiteral("● ON"));
    EXPECT_TRUE(service->registrations().empty());
}

TEST_F(ListenerTest, VariablesAreFilledInAtTheMomentOfEachExpansion) {
    start_with(R"json({"snippets": {"General": {"d": "(date) (time)"}}})json");
    app->toggle_active();
    EXPECT_EQ(service->simulate_expansion(U"d"), U"March 05, 2025 02:07 PM");
    // Nothing is registered again in between, so the new date proves that the variables are filled
    // in when the shortcut fires. Hour 0 is written as 12 AM.
    now = Moment{2025, 3, 6, 4, 0, 10};
    EXPECT_EQ(service->simulate_expansion(U"d"), U"March 06, 2025 12:10 AM");
}

TEST_F(ListenerTest, EachReportRaisesSavesAndShowsTheCount) {
    start_with(kTwoCategories);
    app->toggle_active();
    ASSERT_TRUE(service->simulate_expansion(U"sig"));
    // The report only posts; the count changes on the UI thread.
    EXPECT_EQ(app->expansion_count(), 7u);
    // Here the posted report is delivered and its save finished, which takes the count from 7 to
    // 8.
    settle();
    EXPECT_EQ(app->expansion_count(), 8u);
    EXPECT_EQ(saved_count(), 8u);
    EXPECT_EQ(app->use_count_lbl()->text(), QStringLiteral("8 total expansions"));
    // Saving a count writes the file anew, and the shortcuts in it must survive that.
    EXPECT_EQ(load_data(path()).snippets.find(QStringLiteral("Work"))->size(), 2u);
}

TEST_F(ListenerTest, ReportsFromTheServiceThreadAreAllCounted) {
    start_with(kTwoCategories);
    app->toggle_active();
    for (int i = 0; i < 50; ++i) {
        // These reports come from a thread other than the window's and wait in the queue until the
        // settle below. All 50 have to arrive: 7 + 50 = 57.
        ASSERT_TRUE(service->simulate_expansion(i % 2 ? U"addr" : U"Mtg",
                                                FakeAbbreviationService::ReportThread::kOwnThread));
    }
    settle();
    EXPECT_EQ(app->expansion_count(), 57u);
    EXPECT_EQ(saved_count(), 57u);
    EXPECT_EQ(app->use_count_lbl()->text(), QStringLiteral("57 total expansions"));
}

TEST_F(ListenerTest, CountsWhoseSaveFailedArePendingAndWrittenByTheNextSaveThatSucceeds) {
    start_with(kTwoCategories);
    app->toggle_active();
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(QDir().mkdir(path()));  // a folder in the file's place makes every save fail, for root too
    service->simulate_expansion(U"sig");
    service->simulate_expansion(U"sig");
    settle();
    // Nothing shown or counted as saved that was not; the two expansions wait.
    EXPECT_EQ(app->expansion_count(), 7u);
    EXPECT_EQ(app->store().unsaved_expansions(), 2u);
    EXPECT_EQ(app->use_count_lbl()->text(), QStringLiteral("7 total expansions"));
    ASSERT_EQ(dialogs->shown.size(), 1u) << "one box for a run of failed saves";
    EXPECT_EQ(dialogs->shown[0].kind, QStringLiteral("error"));
    // A change the user makes is answered even after that, and not made.
    dialogs->texts.push_back(QStringLiteral("Later"));
    // The list grows by two, the question for the name and then the error. A failure the user
    // caused gets its own box even though the run of failed counts already had one.
    app->add_category();
    ASSERT_EQ(dialogs->shown.size(), 3u);
    EXPECT_EQ(dialogs->shown[2].kind, QStringLiteral("error"));
    EXPECT_FALSE(app->snippets().contains(QStringLiteral("Later")));

    // The next save that succeeds, whatever its cause, writes the counts that waited.
    ASSERT_TRUE(QDir().rmdir(path()));
    dialogs->texts.push_back(QStringLiteral("Later"));
    app->add_category();
    // The user's own save is finished when add_category returns, so no settling is needed. It
    // carries the waiting counts with it: 7 + 2 = 9.
    EXPECT_EQ(saved_count(), 9u);
    EXPECT_EQ(app->expansion_count(), 9u);
    EXPECT_EQ(app->store().unsaved_expansions(), 0u);
    EXPECT_EQ(app->use_count_lbl()->text(), QStringLiteral("9 total expansions"));
    // The file the folder stood in for was deleted, and that save wrote it anew: the user is told.
    settle();
    ASSERT_EQ(dialogs->shown.size(), 5u);
    EXPECT_EQ(dialogs->shown[4].kind, QStringLiteral("warning"));
    EXPECT_TRUE(dialogs->shown[4].text.contains(QStringLiteral("was deleted")));
    service->simulate_expansion(U"sig");
    settle();
    EXPECT_EQ(saved_count(), 10u);
    EXPECT_EQ(app->use_count_lbl()->text(), QStringLiteral("10 total expansions"));
    // A new run of failures gets its box again.
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(QDir().mkdir(path()));
    service->simulate_expansion(U"sig");
    settle();
    // The successful saves in between ended the first run of failures, so this one is told again
    // and the list goes from five to six.
    EXPECT_EQ(dialogs->shown.size(), 6u);
}

TEST_F(ListenerTest, AServiceThatCannotStartLeavesTheSwitchOffAndSaysWhy) {
    start_with(kTwoCategories);
    service->fail_start_with("No X display is available.");
    app->toggle_active();
    // A refused start must leave the button, the label and the registrations as they were, or the
    // window would claim to expand when it does not.
    EXPECT_FALSE(app->active());
    EXPECT_EQ(app->toggle_btn()->text(), QStringLiteral("Enable Brevix"));
    EXPECT_EQ(app->status_lbl()->text(), QStringLiteral("● OFF"));
    EXPECT_TRUE(service->registrations().empty());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].kind, QStringLiteral("warning"));
    EXPECT_TRUE(dialogs->shown[0].text.contains(QStringLiteral("No X display is available.")));

    service->fail_start_with("");
    // The failed try leaves nothing behind that blocks the next one: the same switch now registers
    // all four shortcuts.
    app->toggle_active();
    EXPECT_TRUE(app->active());
    EXPECT_EQ(service->registrations().size(), 4u);
}

TEST_F(ListenerTest, ProblemsWhileTypingAreShownOnTheUiThread) {
    start_with(kTwoCategories);
    app->toggle_active();
    service->simulate_problem("Brevix cannot type into this program.");
    // Looks for real message boxes that are direct children of the window, because these reports
    // do not go through the scripted dialogs.
    auto boxes = [&] { return app->findChildren<QMessageBox*>(QString(), Qt::FindDirectChildrenOnly); };
    // The report is only posted, so no box can be there before the events are processed.
    EXPECT_TRUE(boxes().empty());
    settle();
    ASSERT_EQ(boxes().size(), 1);
    QMessageBox* box = boxes().front();
    EXPECT_EQ(box->text(), QStringLiteral("Brevix cannot type into this program."));
    EXPECT_TRUE(box->isVisible());
    // The user is typing in another program: the box neither takes the keyboard focus nor blocks.
    EXPECT_TRUE(box->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(box->isModal());
    EXPECT_TRUE(dialogs->shown.empty());
    // The same problem again while its box is open adds no second box.
    service->simulate_problem("Brevix cannot type into this program.");
    settle();
    EXPECT_EQ(boxes().size(), 1);
    // Closes the box so that it does not stay open beyond the test.
    box->close();
}

TEST_F(ListenerTest, OffStopsWatchingTheKeyboardAndSoDoesQuitting) {
    start_with(kTwoCategories);
    // Holds the log itself and not the service, which is gone by the time the test has finished
    // with the window.
    const auto calls = service->call_log();
    app->toggle_active();
    EXPECT_TRUE(service->watching());
    // Starting comes first, then old registrations are cleared, then the map is registered in its
    // order.
    EXPECT_EQ(*calls, (FakeAbbreviationService::CallLog{"start", "remove_all", "register addr",
                                                        "register sig", "register addr", "register Mtg"}));
    calls->clear();
    app->toggle_active();
    // Switching off is this one call; the registrations are not removed one by one.
    EXPECT_EQ(*calls, FakeAbbreviationService::CallLog{"stop"});
    EXPECT_FALSE(service->watching());
    app->toggle_active();
    calls->clear();
    BrevixApp* window = app.release();  // force_quit destroys the window itself
    window->force_quit();
    ASSERT_FALSE(calls->empty());
    EXPECT_EQ(calls->front(), "stop");
    // No event loop runs after this in the test, so a deletion left for later is carried out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A text with fields asks once per distinct field when its shortcut fires; what the user fills in
// replaces the typed shortcut, its ending key kept after it, and counts. Escape leaves it as typed.
TEST_F(ListenerTest, AFillInTextAsksOnceAndPutsTheFilledTextInPlaceOfTheShortcut) {
    start_with(
        R"json({"snippets": {"General": {"ord": "Dear (input:Name), order (input:No) for (input:Name) on (date)"}},
        "expansions": 7})json");
    app->toggle_active();
    ASSERT_EQ(service->registrations().size(), 1u);
    EXPECT_TRUE(service->registrations()[0].ask);
    // One answer is queued, for the first firing only. The second firing finds the queue empty,
    // which stands for Escape.
    dialogs->fill_in_answers.push_back(QStringList{QStringLiteral("Ann"), QStringLiteral("42")});
    // The shortcut fires but yields an empty text, because the filled text cannot be known until
    // the user has answered. It arrives afterwards as an insertion.
    ASSERT_EQ(service->simulate_expansion(U"ord"), std::u32string());
    settle();
    // "Name" occurs twice in the text but is asked for once, in the order of first appearance; its
    // answer is then put in both places.
    EXPECT_EQ(dialogs->last_fill_in_labels, (QStringList{QStringLiteral("Name"), QStringLiteral("No")}));
    ASSERT_EQ(service->insertions().size(), 1u);
    const auto& insertion = service->insertions()[0];
    EXPECT_EQ(insertion.text, U"Dear Ann, order 42 for Ann on March 05, 2025 ");
    // Four characters go: the three of "ord" and the space that ended it. That space is added
    // again at the end of the new text.
    EXPECT_EQ(insertion.replaces.erase, 4u);
    EXPECT_EQ(insertion.replaces.typed, U"ord ");
    settle();
    EXPECT_EQ(saved_count(), 8u);

    ASSERT_EQ(service->simulate_expansion(U"ord"), std::u32string());
    settle();
    EXPECT_EQ(service->insertions().size(), 1u) << "Escape inserts nothing";
    // A cancelled fill-in is not an expansion, so the count stays at 8.
    EXPECT_EQ(saved_count(), 8u);
}

TEST_F(ListenerTest, UndoTakesTheCountBackAndTheSettingsSwitchItOff) {
    start_with(kTwoCategories);
    app->toggle_active();
    EXPECT_TRUE(service->undo_on()) << "on by default";
    ASSERT_TRUE(service->simulate_expansion(U"sig"));
    settle();
    EXPECT_EQ(saved_count(), 8u);
    // Undoing lowers the saved count by the one that the expansion added, from 8 back to 7.
    ASSERT_TRUE(service->simulate_undo());
    settle();
    EXPECT_EQ(saved_count(), 7u);
    EXPECT_EQ(app->use_count_lbl()->text(), QStringLiteral("7 total expansions"));
}

// What the settings dialog gives is saved beside the data file and reaches the service and the
// desktop's sign-in list; a settings file that cannot be read means the defaults and one warning.
TEST_F(ListenerTest, ChosenSettingsAreSavedAndApplied) {
    // Has to be written before the window is built. The value cannot be read as a setting, so undo
    // keeps its default, which is on.
    testing::write_all(dir.filePath(QStringLiteral(".brevix_settings")), "undo = sometimes\n");
    start_with(kTwoCategories);
    app->_warn_unreadable_data();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_TRUE(dialogs->shown[0].text.contains(QStringLiteral("line 1")))
        << dialogs->shown[0].text.toStdString();
    EXPECT_TRUE(service->undo_on());

    SettingsChoice chosen;
    chosen.settings.undo = false;
    chosen.settings.ending_keys = {true, false, true, true};
    chosen.start_at_sign_in = true;
    dialogs->settings_answers.push_back(chosen);
    // The window hands out the general interface; the cast reaches the fake's switch and its
    // refusal text.
    auto* autostart = dynamic_cast<testing::FakeAutostart*>(&app->autostart());
    ASSERT_NE(autostart, nullptr);
    app->open_settings();
    // This is what the dialog was opened with, so it shows the state before the choice was
    // applied.
    EXPECT_FALSE(dialogs->last_settings->start_at_sign_in);
    EXPECT_FALSE(service->undo_on());
    EXPECT_EQ(service->ending_keys(), (EndingKeySet{true, false, true, true}));
    EXPECT_TRUE(autostart->on);
    EXPECT_TRUE(load_settings(dir.filePath(QStringLiteral(".brevix_settings"))).settings == chosen.settings);

    // Cancel changes nothing; a sign-in entry that cannot be written is said.
    app->open_settings();
    EXPECT_FALSE(service->undo_on());
    autostart->refusal = "The autostart folder is read-only.";
    chosen.start_at_sign_in = false;
    dialogs->settings_answers.push_back(chosen);
    app->open_settings();
    // The entry could not be changed, so it remains on although the user asked for off.
    EXPECT_TRUE(autostart->on);
    EXPECT_EQ(dialogs->shown.back().text, QStringLiteral("The autostart folder is read-only."));
}

// The chord opens the picker over the program that had the focus, whether expansion is on or off; the
// text chosen goes back there with its variables filled in, and counts; a chord that is taken is said.
TEST_F(ListenerTest, ThePickersChordFindsAForgottenTextAndPutsItWhereTheCaretWas) {
    testing::write_all(path(), kTwoCategories);
    // Builds the parts here and not through start_with, because this test also needs the hotkey
    // and the focus keeper. Expansion is not switched on at any point, so the picker is seen to
    // work without it.
    testing::AppParts parts = testing::make_app(path(), [this] { return now; });
    service = parts.service;
    app = std::move(parts.app);
    ASSERT_EQ(parts.hotkey->chord(), QKeySequence(QStringLiteral("Ctrl+Alt+Space")));
    ASSERT_TRUE(parts.hotkey->press());
    PickerWindow* picker = app->picker()->window();
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(parts.focus->remembered(), 1);
    // A letter is missing on purpose: the search still has to find "Office".
    QTest::keyClicks(picker->search_field(), "ofice");
    QTest::keyClick(picker->search_field(), Qt::Key_Return);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(parts.focus->given_back(), 1);
    ASSERT_EQ(service->insertions().size(), 1u);
    EXPECT_EQ(service->insertions()[0].text, U"Office");
    // Nothing was typed in the other program, so there is nothing to erase before the text goes
    // in.
    EXPECT_EQ(service->insertions()[0].replaces.erase, 0u);
    settle();
    EXPECT_EQ(saved_count(), 8u);

    ASSERT_TRUE(parts.hotkey->press());
    QTest::keyClick(picker->search_field(), Qt::Key_Escape);
    EXPECT_FALSE(picker->isVisible());
    // Escape returns the focus just as choosing does, but inserts nothing.
    EXPECT_EQ(parts.focus->given_back(), 2);
    EXPECT_EQ(service->insertions().size(), 1u);

    parts.hotkey->refuse(QKeySequence(QStringLiteral("Ctrl+Alt+P")),
                         "Ctrl+Alt+P is already used by another program.");
    SettingsChoice chosen;
    chosen.settings.picker_chord = QStringLiteral("Ctrl+Alt+P");
    parts.dialogs->settings_answers.push_back(chosen);
    app->open_settings();
    EXPECT_EQ(parts.dialogs->shown.back().text,
              QStringLiteral("Ctrl+Alt+P is already used by another program."));
    // A refused chord leaves the old one in force, and the settings keep it too, so the saved
    // chord and the working one agree.
    EXPECT_EQ(parts.hotkey->chord(), QKeySequence(QStringLiteral("Ctrl+Alt+Space")));
    EXPECT_EQ(app->settings().settings().picker_chord, QStringLiteral("Ctrl+Alt+Space"));
}

// A data file chosen in the settings is the one the next start opens: a new place gets a copy of the
// shortcuts there are, a file already there is opened as it is; the file open now is left alone.
TEST_F(ListenerTest, ADataFileChosenInTheSettingsIsOpenedFromTheNextStart) {
    start_with(kTwoCategories);
    // The choice of data file is kept in the settings beside the default data file, not beside the
    // one open now. That place is shared between tests, so it is emptied before and after.
    const QString home_settings = settings_path_for(DATA_FILE());
    QFile::remove(home_settings);
    const QString moved = dir.filePath(QStringLiteral("Sync/brevix.json"));
    // Makes the folder but no file in it, which is the case where the shortcuts are copied over.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Sync")));
    SettingsChoice chosen;
    chosen.data_file = moved;
    dialogs->settings_answers.push_back(chosen);
    app->open_settings();
    EXPECT_EQ(load_data(moved).snippets, load_data(path()).snippets);
    EXPECT_EQ(load_data(moved).expansions, 7u);
    EXPECT_EQ(chosen_data_file(QString()), moved);
    // A path given outright wins over the one chosen in the settings.
    EXPECT_EQ(chosen_data_file(QStringLiteral("/given/on/the/command/line.json")),
              QStringLiteral("/given/on/the/command/line.json"));
    ASSERT_FALSE(dialogs->shown.empty());
    EXPECT_TRUE(dialogs->shown.back().text.contains(QStringLiteral("copied to")))
        << dialogs->shown.back().text.toStdString();
    QFile::remove(home_settings);
    // With the stored choice removed, the default data file is used again.
    EXPECT_EQ(chosen_data_file(QString()), DATA_FILE());
}

}  // namespace
}  // namespace brevix
