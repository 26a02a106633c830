/*
 * Puts the window and its expansion service through saves that fail, and checks that nothing the
 * user sees, the service holds or the file stores has moved. The fixture opens a window on a small
 * saved map with expansion switched on, and break_saving() then makes the data path unwritable. A
 * Seen value taken before is compared with one taken afterwards, so one comparison covers the map,
 * the sidebar, the list, the labels and the registrations. The last test also repairs the folder
 * and checks that the next save takes in what had waited.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <functional>

#include "app_harness.h"
#include "event_pump.h"
#include "map_fixtures.h"
#include "qt_print.h"
#include "ui/category_list_view.h"
#include "ui/shortcut_list_view.h"

namespace brevix {
namespace {

using testing::map_of;
using testing::read_all;
using testing::write_all;

// The update, delete and expansion cases act on "mtg" in Work, which is why SetUp selects Work.
// Renaming either here means changing the operations below as well.
const CategoryMap kStart =
    map_of({{"General", {{"addr", "Main St"}, {"sig", "Ann"}}}, {"Work", {{"mtg", "Monday"}}}, {"Play", {}}});

// What the user sees and what the service holds, to compare before and after a failed save.
struct Seen {
    CategoryMap snippets;
    QStringList categories;
    QString current;
    QStringList listed;
    QString count_line;
    QStringList registered;
    QString use_count;
    // Being defaulted, it compares each field, so a field added to the struct is checked without
    // further code.
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by the namespace of Seen and calls it when a comparison fails. The map and
// the two label texts are compared but not printed.
void PrintTo(const Seen& s, std::ostream* os) {
    *os << "current " << s.current.toStdString() << ", categories " << s.categories.join(',').toStdString()
        << ", listed " << s.listed.join(',').toStdString() << ", registered "
        << s.registered.join(',').toStdString();
}

// A window switched on over a data file in a folder of its own. Breaking saving puts a plain file
// where the folder was, which makes every save fail, for root too.
class FailedSave : public ::testing::Test {
public:
    // Declared before `parts` so that it is destroyed after it: the window is gone by the time the
    // folder is removed.
    QTemporaryDir home;
    testing::AppParts parts;
    // Borrowed from parts.app, which owns the window.
    BrevixApp* app = nullptr;

    QString data_path() const { return home.filePath("data/.brevix_data.json"); }
    QString moved_path() const { return home.filePath("moved/.brevix_data.json"); }

    void SetUp() override {
        ASSERT_TRUE(QDir().mkdir(home.filePath("data")));
        // The count of 3 is the base for the expansion test, which ends at 3 + 2 = 5.
        ASSERT_TRUE(save_data(kStart, 3, data_path()).ok());
        parts = testing::make_app(data_path());
        app = parts.app.get();
        app->_select_category("Work");
        // Expansion has to be on for registered() to have something to compare and for
        // simulate_expansion() to answer.
        app->toggle_active();
        ASSERT_TRUE(app->active());
    }
    void break_saving() {
        // The folder is moved, not deleted, so its file can still be read at moved_path() and put
        // back later.
        ASSERT_TRUE(QDir().rename(home.filePath("data"), home.filePath("moved")));
        write_all(home.filePath("data"), "not a folder");
    }
    Seen seen() const {
        // The values follow the order of the fields in Seen. `listed` starts empty and is filled
        // from the rows below.
        Seen s{app->snippets(),
               app->cat_frame()->names_model().names(),
               app->current_category(),
               {},
               app->snippet_count()->text(),
               testing::registered(*parts.service),
               app->use_count_lbl()->text()};
        for (const ShortcutRow& row : app->list_frame()->rows_model().rows()) s.listed << row.shortcut;
        return s;
    }
    void fill(const QString& key, const QString& text) {
        app->key_entry()->setText(key);
        app->val_entry()->setPlainText(text);
    }
};

struct Operation {
    const char* name;
    // Carries out one operation through the window. Answers to its dialogs are scripted before the
    // call, because the dialogs come up during it.
    std::function<void(FailedSave&, BrevixApp&, testing::ScriptedDialogs&)> run;
    // The first line of the error box; the reason follows on the second.
    const char* heading;
};

// The operations run one after another in the same window, so each relies on those before it
// having changed nothing: "Work" must still be there to be deleted after the failed rename.
const Operation kOperations[] = {
    {"add a shortcut",
     [](FailedSave& t, BrevixApp& a, testing::ScriptedDialogs&) {
         t.fill("new", "text");
         a.add_snippet();
     },
     "The shortcut could not be saved:"},
    {"update a shortcut",
     [](FailedSave& t, BrevixApp& a, testing::ScriptedDialogs&) {
         a._select_row("mtg", "Monday");
         t.fill("mtg", "Tuesday");
         a.add_snippet();
     },
     "The shortcut could not be saved:"},
    {"delete a shortcut",
     [](FailedSave&, BrevixApp& a, testing::ScriptedDialogs&) {
         a._select_row("mtg", "Monday");
         a.delete_selected();
     },
     "The shortcut could not be deleted:"},
    {"add a category",
     [](FailedSave&, BrevixApp& a, testing::ScriptedDialogs& d) {
         d.texts.push_back(QStringLiteral("Fresh"));
         a.add_category();
     },
     "The category could not be added:"},
    {"rename a category",
     [](FailedSave&, BrevixApp& a, testing::ScriptedDialogs& d) {
         d.texts.push_back(QStringLiteral("Job"));
         a.rename_category("Work");
     },
     "The category could not be renamed:"},
    {"delete a category",
     [](FailedSave&, BrevixApp& a, testing::ScriptedDialogs& d) {
         d.answers.push_back(true);
         a.delete_category("Work");
     },
     "The category could not be deleted:"},
    {"import",
     [](FailedSave& t, BrevixApp& a, testing::ScriptedDialogs& d) {
         const QString backup = t.home.filePath("backup.json");
         // Changes "mtg", adds "new" and brings a new category, so a merge applied in part would
         // show in the map, the sidebar or the list.
         write_all(backup, R"({"Work": {"mtg": "Friday", "new": "x"}, "Imported": {"i": "j"}})");
         d.paths.push_back(backup);
         a.import_snippets();
     },
     "Failed to import:"},
};

TEST_F(FailedSave, NoOperationChangesTheWindowTheRegistrationsOrTheFile) {
    const Seen before = seen();
    const QByteArray file_before = read_all(data_path());
    break_saving();
    for (const Operation& op : kOperations) {
        // Emptied for each operation, so that the box and the calls checked below belong to this
        // one. The calls made while SetUp switched expansion on go here too.
        parts.dialogs->shown.clear();
        parts.calls->clear();
        op.run(*this, *app, *parts.dialogs);
        QApplication::processEvents();
        EXPECT_EQ(seen(), before) << op.name;
        EXPECT_TRUE(parts.calls->empty()) << op.name << ": the service was told of a change not made";
        // Read where the folder was moved to, since data_path() no longer leads to a file.
        EXPECT_EQ(read_all(moved_path()), file_before) << op.name;
        ASSERT_FALSE(parts.dialogs->shown.empty()) << op.name;
        const auto& box = parts.dialogs->shown.back();
        EXPECT_EQ(box.kind, QStringLiteral("error")) << op.name;
        EXPECT_TRUE(box.text.startsWith(QString::fromUtf8(op.heading) + "\nCannot write " + data_path()))
            << op.name << ": " << box.text.toStdString();
        // A failed add leaves the typed text in the form, so it is cleared before the next
        // operation.
        app->_clear_form();
    }
}

TEST_F(FailedSave, WhatTheUserTypedStaysInTheForm) {
    break_saving();
    fill("kept", "typed text");
    app->add_snippet();
    EXPECT_EQ(app->key_entry()->text(), QStringLiteral("kept"));
    EXPECT_EQ(app->val_entry()->toPlainText(), QStringLiteral("typed text"));
}

TEST_F(FailedSave, AnExpansionWhoseCountCannotBeSavedIsCountedByTheNextSave) {
    const Seen before = seen();
    break_saving();
    ASSERT_TRUE(parts.service->simulate_expansion(U"mtg"));
    ASSERT_TRUE(parts.service->simulate_expansion(U"mtg"));
    QApplication::processEvents();
    // The count is saved through the event loop and not inside the expansion, so the test waits
    // until no save is pending.
    ASSERT_TRUE(testing::pump_until([this] { return !app->store().saving_pending(); }));
    // Seen includes the use count label, so this also says that the label does not run ahead of
    // the file.
    EXPECT_EQ(seen(), before);
    EXPECT_EQ(parts.dialogs->shown.size(), 1u) << "one box for the run of failures";
    EXPECT_EQ(load_data(moved_path()).expansions, 3u);

    // The plain file has to go first, because the rename does not replace something that is
    // already there.
    ASSERT_TRUE(QFile::remove(home.filePath("data")));
    ASSERT_TRUE(QDir().rename(home.filePath("moved"), home.filePath("data")));
    fill("later", "text");
    app->add_snippet();
    // Adding one shortcut writes the waiting count along with it: 3 from SetUp and 2 expansions.
    EXPECT_EQ(load_data(data_path()).expansions, 5u);
    EXPECT_EQ(app->use_count_lbl()->text(), QStringLiteral("5 total expansions"));
    // Once a save succeeds again the window, the service and the file agree.
    EXPECT_EQ(load_data(data_path()).snippets, app->snippets());
    EXPECT_TRUE(testing::registered(*parts.service).contains(QStringLiteral("later")));
}

}  // namespace
}  // namespace brevix
