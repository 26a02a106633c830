/*
 * Checks how a file or folder is told apart by kind and what read_foreign_import then does with
 * it. recognise_import works from a path and recognise_import_bytes from content plus a file name.
 * The fixtures cover the foreign formats, while backups, data files and unreadable input are
 * written to a temporary folder by the tests themselves. Successful reads are compared with the
 * expected map and the untypable list, refusals by their message.
 */
#include <QFile>
#include <QTemporaryDir>

#include "import/foreign_import.h"
#include "import_fixtures.h"
#include "store/shortcut_rules.h"

namespace brevix {
namespace {

using testing::fixture;
using testing::map_of;
using testing::read_all;

TEST(RecogniseImport, TellsEachKindFromItsContent) {
    struct Case {
        const char* path;
        ImportKind kind;
    };
    // A folder is recognised both at its root and from a folder inside it, so the user may pick
    // either "espanso" or "espanso/match".
    const Case cases[] = {
        {"espanso", ImportKind::Espanso},
        {"espanso/match", ImportKind::Espanso},
        {"espanso/match/base.yml", ImportKind::Espanso},
        {"autokey", ImportKind::AutoKey},
        {"autokey/My Phrases", ImportKind::AutoKey},
        {"autohotkey/hotstrings.ahk", ImportKind::AutoHotkey},
        {"beeftext/export.json", ImportKind::Beeftext},
        {"csv/shortcuts.csv", ImportKind::Csv},
    };
    for (const auto& c : cases) EXPECT_EQ(recognise_import(fixture(c.path)), c.kind) << c.path;

    // Under a name that says otherwise, the content decides.
    struct Renamed {
        // This member has the same name as the fixture() helper; the loop below passes one to the
        // other.
        const char* fixture;
        const char* name;
        ImportKind kind;
    };
    const Renamed renamed[] = {
        {"espanso/match/base.yml", "notes.txt", ImportKind::Espanso},
        {"autohotkey/hotstrings.ahk", "hotstrings.txt", ImportKind::AutoHotkey},
        {"beeftext/export.json", "backup.json", ImportKind::Beeftext},
        {"csv/shortcuts.csv", "shortcuts.txt", ImportKind::Csv},
    };
    for (const auto& r : renamed)
        EXPECT_EQ(recognise_import_bytes(read_all(fixture(r.fixture)), r.name), r.kind) << r.name;
    // A backup is recognised even under the name of a CSV file.
    EXPECT_EQ(recognise_import_bytes("{\n  \"General\": {}\n}", "export.csv"), ImportKind::BrevixBackup);
    // Content that fits no format gives Unknown instead of falling back on a guess such as CSV.
    EXPECT_EQ(recognise_import_bytes("just some words", "notes.txt"), ImportKind::Unknown);
}

TEST(ReadForeignImport, LeavesBackupsToTheStoreTakingThemAsTheyStand) {
    QTemporaryDir dir;
    testing::write_all(dir.filePath("b.json"), R"({"Work": {"Addr": "x", "two words": "y", "ok": "z"}})");
    const auto backup = read_foreign_import(dir.filePath("b.json"));
    ASSERT_TRUE(backup.ok()) << backup.error();
    EXPECT_EQ(backup->kind, ImportKind::BrevixBackup);
    // Nothing is lowercased, trimmed or dropped: "Addr" and "two words" are in the map and are
    // also listed as untypable. "ok" is only in the map.
    EXPECT_EQ(backup->categories, map_of({{"Work", {{"Addr", "x"}, {"two words", "y"}, {"ok", "z"}}}}));
    ASSERT_EQ(backup->untypable.size(), 2u);
    EXPECT_EQ(backup->untypable[0].shortcut, "Addr");
    EXPECT_EQ(backup->untypable[1].shortcut, "two words");

    // "snippets" beside "expansions" marks the program's own data file. It is refused with a
    // message of its own instead of being imported as a backup.
    testing::write_all(dir.filePath("data.json"), R"({"snippets": {"General": {}}, "expansions": 3})");
    const auto data_file = read_foreign_import(dir.filePath("data.json"));
    ASSERT_FALSE(data_file.ok());
    EXPECT_NE(data_file.error().find("copy of Brevix's data file"), std::string::npos) << data_file.error();
}

TEST(ReadForeignImport, NamesAsUntypableWhatTheFormWouldRefuseAndNothingElse) {
    // The import's preview and the list's warning mark follow one rule: no shortcut is named by one
    // and not the other.
    const char* const shortcuts[] = {"ok",   "\\u00fcber", "a\\tb", "a\\u00a0b", "\\u00c9t\\u00e9",
                                     "Addr", "x1"};
    QString json = QStringLiteral("{\"Work\": {");
    for (const char* shortcut : shortcuts)
        json += QStringLiteral("\"%1\": \"t\",").arg(QString::fromLatin1(shortcut));
    // Drops the comma after the last pair, which JSON does not allow.
    json.chop(1);
    json += QStringLiteral("}}");
    QTemporaryDir dir;
    testing::write_all(dir.filePath("b.json"), json.toUtf8());
    const auto backup = read_foreign_import(dir.filePath("b.json"));
    ASSERT_TRUE(backup.ok()) << backup.error();
    QStringList named;
    for (const auto& entry : backup->untypable) named << entry.shortcut;
    QStringList refused;
    // Dereferencing the result of find relies on "Work" being in the map, as the JSON above
    // ensures.
    for (const auto& [shortcut, text] : *backup->categories.find(QStringLiteral("Work")))
        if (!typable_shortcut(shortcut)) refused << shortcut;
    // Without a fixed count the comparison below would also pass if both lists were empty. That
    // comparison covers order too, so untypable must follow the order of the map.
    EXPECT_EQ(refused.size(), 4);
    EXPECT_EQ(named, refused);
}

TEST(ReadForeignImport, RefusesWhatItCannotReadSayingWhy) {
    QTemporaryDir dir;
    testing::write_all(dir.filePath("words.txt"), "just some words");
    QFile huge(dir.filePath("huge.csv"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One megabyte over the limit. Resizing gives the file its length without the test having to
    // build 65 MB of content.
    ASSERT_TRUE(huge.resize(65 * 1024 * 1024));
    huge.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir("empty"));
    struct Case {
        QString path;
        const char* message;
    };
    // missing.csv is never created, and "empty" is a folder with nothing in it. Each path fails
    // for a different reason, yet all must end with the assurance that nothing was imported.
    const Case cases[] = {
        {dir.filePath("words.txt"), "cannot tell what words.txt holds"},
        {dir.filePath("huge.csv"), "larger than 64 MB"},
        {dir.filePath("missing.csv"), "No such file"},
        {dir.filePath("empty"), "neither espanso match files nor AutoKey phrases"},
    };
    for (const auto& c : cases) {
        const auto result = read_foreign_import(c.path);
        ASSERT_FALSE(result.ok()) << c.path.toStdString();
        EXPECT_NE(result.error().find(c.message), std::string::npos) << result.error();
        EXPECT_NE(result.error().find("Nothing was imported."), std::string::npos) << result.error();
    }
}

}  // namespace
}  // namespace brevix
