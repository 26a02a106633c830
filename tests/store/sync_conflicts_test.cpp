/*
 * Checks that copies left by sync programs are told from other files by name alone, first on bare
 * names and then by listing a folder.
 */
#include "store/sync_conflicts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace brevix {
namespace {

TEST(SyncConflicts, KnowsTheCopiesSyncProgramsLeaveAndNothingElse) {
    const QString data = QStringLiteral(".brevix_data.json");
    struct Case {
        const char* name;
        bool copy;
    };
    // A copy keeps the data file's stem in front and .json at the very end, with the program's
    // mark between them. So a further .tmp, another stem or a plain "(copy)" does not match.
    const Case cases[] = {
        {".brevix_data.sync-conflict-20261219-101500-ABCDEFG.json", true},  // Syncthing
        {".brevix_data (Jo's conflicted copy 2026-12-19).json", true},      // Dropbox
        {".brevix_data (conflicted copy 2026-12-19 101500).json", true},    // Nextcloud
        {".brevix_data.json", false},
        {".brevix_data.json.unreadable-20261219-101500", false},  // Brevix's own copy
        {".brevix_data (copy).json", false},
        {"other.sync-conflict-20261219-101500-ABCDEFG.json", false},
        {".brevix_data.sync-conflict-20261219-101500-ABCDEFG.json.tmp", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_sync_conflict_copy(data, QString::fromUtf8(c.name)), c.copy) << c.name;

    QTemporaryDir dir;
    for (const char* name :
         {".brevix_data.json", ".brevix_data (conflicted copy 2026-12-19 101500).json", "x.json"}) {
        QFile file(QDir(dir.path()).filePath(QString::fromUtf8(name)));
        // Opening for writing creates the file, and an empty one will do.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The listing leaves out the data file itself and gives whole paths, not bare names.
    EXPECT_EQ(
        sync_conflict_copies(dir.filePath(data)),
        QStringList{dir.filePath(QStringLiteral(".brevix_data (conflicted copy 2026-12-19 101500).json"))});
}

}  // namespace
}  // namespace brevix
