/*
 * Changes the data file from outside while the window has it open and checks that window, file and
 * expansion service agree again. Changes arrive by two ways: the window notices the file by
 * itself, which needs events to run, or it meets the changed file when it saves. Differences are
 * settled against the last state both sides shared, and a text that loses goes to a category for
 * conflicts. Copies left by sync programs are merged only if the user agrees.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include "app/brevix_app.h"
#include "app_harness.h"
#include "event_pump.h"
#include "map_fixtures.h"
#include "qt_print.h"
#include "store/three_way_merge.h"

namespace brevix {
namespace {

using namespace std::chrono_literals;
using testing::map_of;
using testing::pump_until;

// The shared starting point: each test changes "a", "w" or a category against this map.
const CategoryMap kStart = map_of({{"General", {{"a", "1"}}}, {"Work", {{"w", "2"}}}});

// The window over a data file that another program changes while it runs.
class DataFileSyncAppTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Declared after `dir`, so the window is gone before its folder is removed.
    testing::AppParts parts;
    QString path() const { return dir.filePath(QStringLiteral(".brevix_data.json")); }

    // Has to run before app() is used, which dereferences a null pointer otherwise. A failed
    // ASSERT here leaves start() alone; the test itself goes on.
    void start(const CategoryMap& map = kStart, ExpansionCount count = 3) {
        ASSERT_TRUE(save_data(map, count, path()));
        parts = testing::make_app(path());
    }
    BrevixApp& app() { return *parts.app; }

    // Swaps in a finished file as sync programs do. QFile::rename() does not overwrite, so the old
    // file is removed first; for a moment there is none, and the window must not report that as a
    // deletion.
    void rename_over(const CategoryMap& map, ExpansionCount count) {
        const QString temporary = dir.filePath(QStringLiteral(".syncthing.tmp"));
        testing::write_all(temporary, data_file_bytes(map, count));
        ASSERT_TRUE(QFile::remove(path()));
        ASSERT_TRUE(QFile::rename(temporary, path()));
    }

    // Counts the boxes of one kind whose text contains the given words.
    int boxes(const QString& kind, const QString& containing) const {
        int n = 0;
        for (const auto& shown : parts.dialogs->shown)
            n += shown.kind == kind && shown.text.contains(containing);
        return n;
    }
};

TEST_F(DataFileSyncAppTest, AChangeOnDiskReachesTheWindowAndTheServiceKeepingCategoryAndForm) {
    start();
    app().toggle_active();
    ASSERT_TRUE(app().active());
    // Taken after switching on, to show at the end that later changes did not register everything
    // anew.
    const int registered_whole = parts.service->remove_all_count();
    app()._select_category(QStringLiteral("Work"));
    app().key_entry()->setText(QStringLiteral("draft"));
    app().val_entry()->setPlainText(QStringLiteral("being typed"));

    rename_over(map_of({{"General", {{"a", "1"}}}, {"Work", {{"w", "2"}, {"v", "new"}}}}), 4);
    // Waits for the service, not just the window, since the new shortcut has to be usable.
    ASSERT_TRUE(pump_until([&] { return testing::registered(*parts.service).contains("v"); }, 3s));
    EXPECT_EQ(app().snippets().find(QStringLiteral("Work"))->size(), 2u);
    EXPECT_EQ(app().expansion_count(), 4u);
    EXPECT_EQ(app().current_category(), QStringLiteral("Work"));
    EXPECT_EQ(app().key_entry()->text(), QStringLiteral("draft"));
    EXPECT_EQ(app().val_entry()->toPlainText(), QStringLiteral("being typed"));

    // The current category gone from the file: the window falls back to "General".
    rename_over(map_of({{"General", {{"a", "1"}, {"g", "7"}}}}), 4);
    ASSERT_TRUE(pump_until([&] { return app().current_category() == kGeneralCategory; }, 3s));
    // "a" stayed, "w" and "v" went with their category, and "g" is new.
    EXPECT_EQ(testing::registered(*parts.service), QStringList({"a", "g"}));
    EXPECT_EQ(parts.service->remove_all_count(), registered_whole) << "only what changed registers again";
    EXPECT_TRUE(parts.dialogs->shown.empty());
}

TEST_F(DataFileSyncAppTest, ASaveOverAChangedFileKeepsBothAndTellsOnceAboutConflicts) {
    start();
    // No events run between this write and add_snippet(), so the save itself meets the changed
    // file.
    testing::write_all(path(),
                       data_file_bytes(map_of({{"General", {{"a", "theirs"}}}, {"Work", {{"w", "2"}}}}), 3));
    app().key_entry()->setText(QStringLiteral("a"));
    app().val_entry()->setPlainText(QStringLiteral("mine"));
    app().add_snippet();
    // The condition is never true, so events run for the full 500 ms and a second box would have
    // time to appear.
    pump_until([] { return false; }, 500ms);

    // "a" was "1" at the start and both sides changed it. The window's "mine" keeps its place, and
    // "theirs" is kept under the conflicts category.
    EXPECT_EQ(app().snippets(), map_of({{"General", {{"a", "mine"}}},
                                        {"Work", {{"w", "2"}}},
                                        {kConflictsCategory, {{"a", "theirs"}}}}));
    EXPECT_EQ(load_data(path()).snippets, app().snippets());
    EXPECT_EQ(boxes(QStringLiteral("information"), QStringLiteral("\"Conflicts\"")), 1);
    EXPECT_EQ(parts.dialogs->shown.size(), 1u);
}

TEST_F(DataFileSyncAppTest, ADeletedFileIsWrittenAnewAndTheUserToldOnce) {
    start();
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(pump_until([&] { return !parts.dialogs->shown.empty(); }, 3s));
    pump_until([] { return false; }, 500ms);
    EXPECT_EQ(boxes(QStringLiteral("warning"), QStringLiteral("was deleted")), 1);
    EXPECT_EQ(parts.dialogs->shown.size(), 1u);
    EXPECT_EQ(load_data(path()).snippets, kStart);
}

TEST_F(DataFileSyncAppTest, ConflictCopiesAreOfferedMergedOnlyWhenChosenAndNeverDeleted) {
    const QString copy =
        dir.filePath(QStringLiteral(".brevix_data.sync-conflict-20260101-120000-ABCDEFG.json"));
    const QString broken =
        dir.filePath(QStringLiteral(".brevix_data (Laptop's conflicted copy 2026-01-02).json"));
    // 0 declines the merge and 1 accepts it.
    for (const int choice : {0, 1}) {
        SCOPED_TRACE(choice);
        start();
        testing::write_all(copy, data_file_bytes(map_of({{"General", {{"a", "other"}, {"b", "9"}}}}), 8));
        // Cut off in the middle, so it cannot be merged; the user is told its name.
        testing::write_all(broken, "{\"snippets\": ");
        parts.dialogs->choices.push_back(choice);
        app()._offer_conflict_copies();
        ASSERT_FALSE(parts.dialogs->shown.empty());
        EXPECT_EQ(parts.dialogs->shown[0].kind, QStringLiteral("choice"));
        EXPECT_TRUE(parts.dialogs->shown[0].text.contains(QFileInfo(copy).fileName()));
        if (choice == 0) {
            EXPECT_EQ(app().snippets(), kStart);
            EXPECT_EQ(parts.dialogs->shown.size(), 1u);
        } else {
            // "b" is simply added. "a" differs, so the window keeps "1" and the copy's "other"
            // goes to the conflicts. The count rises from 3 to the copy's 8.
            EXPECT_EQ(app().snippets(), map_of({{"General", {{"a", "1"}, {"b", "9"}}},
                                                {"Work", {{"w", "2"}}},
                                                {kConflictsCategory, {{"a", "other"}}}}));
            EXPECT_EQ(app().expansion_count(), 8u);
            EXPECT_EQ(load_data(path()).snippets, app().snippets());
            EXPECT_EQ(boxes(QStringLiteral("information"), QFileInfo(broken).fileName()), 1);
        }
        EXPECT_TRUE(QFile::exists(copy));
        EXPECT_TRUE(QFile::exists(broken));
        // Closes this window before the next round writes the same path again, or it would take
        // that write for an outside change.
        parts = {};
    }
}

}  // namespace
}  // namespace brevix
