/*
 * Runs imports and exports through the real app, with scripted dialogs answering for the user and
 * temporary folders holding the files. A Harness saves a starting map, builds the app over it, and
 * has a path and a preview answer queued before the import begins. The tests then compare the map
 * in memory, the map read back from disk and the boxes the dialogs recorded. Some expected results
 * come from running the parser and the merge directly, others are literal counts and texts, so a
 * mistake shared by app and parser can still show up.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "app/brevix_app.h"
#include "app_harness.h"
#include "import/foreign_import.h"
#include "map_fixtures.h"
#include "qt_print.h"
#include "store/backup_file.h"

namespace brevix {
namespace {

using Shown = testing::ScriptedDialogs::Shown;
using testing::map_of;
using testing::read_all;
using testing::write_all;

// The macro has to be a string literal, because it is joined to "/" at compile time inside
// QStringLiteral. The relative path is added at run time and may name a file or a folder.
QString fixture(const char* relative) {
    return QStringLiteral(BREVIX_IMPORT_FIXTURES "/") + QString::fromUtf8(relative);
}

// The real window with scripted dialogs over a data file of its own holding `snippets`.
struct Harness {
    // The data file lives in `home` and files to import in `dir`, so importing the folder `dir`
    // meets nothing but what the test put there. Both are declared before `app` and so are removed
    // after it is destroyed.
    QTemporaryDir home;
    QTemporaryDir dir;
    // Borrowed pointers, copied out of the parts before the app is moved here. The harness does
    // not delete them.
    testing::ScriptedDialogs* dialogs = nullptr;
    FakeAbbreviationService* service = nullptr;
    std::unique_ptr<BrevixApp> app;

    explicit Harness(const CategoryMap& snippets = default_category_map()) {
        // The file is written before the app is made, so the app starts from this map. The 7 is
        // the expansion count, which a later test expects to find unchanged after an import.
        EXPECT_TRUE(save_data(snippets, 7, data_path()).ok());
        testing::AppParts parts = testing::make_app(data_path());
        dialogs = parts.dialogs;
        service = parts.service;
        app = std::move(parts.app);
    }
    QString data_path() const { return home.filePath(QStringLiteral(".brevix_data.json")); }
    QString file(const QString& name) const { return dir.filePath(name); }
    // Imports `path`, answering its preview with `answer` (nothing: Cancel).
    void import(const QString& path, std::optional<std::vector<ClashChoice>> answer) {
        // Both answers are queued before the call because the import asks for them while it runs.
        // Where no preview comes up, as with a bad file or a Brevix backup, the second one is left
        // unused.
        dialogs->paths.push_back(path);
        dialogs->previews.push_back(std::move(answer));
        app->import_snippets();
    }
    // Searches the whole record, not just the last box, so it stays true once a preview has been
    // shown in this harness.
    bool preview_shown() const {
        for (const Shown& s : dialogs->shown)
            if (s.kind == QLatin1String("preview")) return true;
        return false;
    }
    // The map as the data file holds it now.
    CategoryMap on_disk() const { return load_data(data_path()).snippets; }
};

// Every fixture goes through the Import button: the preview shows what the file brings and changes
// nothing; Accept then merges exactly that, saved before it shows.
TEST(OtherExpanderImport, EachFixtureIsPreviewedThenMergedOnAccept) {
    struct Case {
        const char* path;
        const char* kind;
    };
    // The espanso fixture is given once as a folder and once as a single file inside it; both have
    // to report the same kind.
    const Case cases[] = {
        {"espanso", "espanso match files"},        {"espanso/match/base.yml", "espanso match files"},
        {"csv/shortcuts.csv", "CSV file"},         {"autohotkey/hotstrings.ahk", "AutoHotkey hotstrings"},
        {"autokey/My Phrases", "AutoKey phrases"}, {"beeftext/export.json", "Beeftext export"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // One snippet of the user's own, so a merge can be told from a replacement of the whole
        // map.
        const CategoryMap before = map_of({{"General", {{"mine", "my own"}}}});
        Harness h(before);
        const QByteArray saved_before = read_all(h.data_path());
        // The parser is also run without the app, to give the values the preview is compared with.
        // The check is fatal because `parsed` is dereferenced from here on.
        const auto parsed = read_foreign_import(fixture(c.path));
        ASSERT_TRUE(parsed.ok()) << parsed.error();

        h.dialogs->paths.push_back(fixture(c.path));
        h.app->import_snippets();  // the preview is unscripted: cancelled

        ASSERT_TRUE(h.dialogs->last_preview.has_value());
        // A reference into the dialogs' record. It is read before the second import below, which
        // brings up another preview.
        const ImportPreview& p = *h.dialogs->last_preview;
        EXPECT_EQ(p.kind_name, QString::fromLatin1(c.kind));
        EXPECT_EQ(p.source, fixture(c.path));
        EXPECT_GT(p.shortcuts, 0u);
        EXPECT_EQ(p.shortcuts, total_shortcuts(parsed->categories));
        EXPECT_EQ(p.categories, parsed->categories.size());
        EXPECT_EQ(p.untypable.size(), parsed->untypable.size());
        ASSERT_EQ(p.not_carried_over.size(), parsed->not_carried_over.size());
        // The sizes were asserted equal, so one index serves both lists. A reason is compared by
        // its start, which leaves the app free to add words after the parser's own.
        for (std::size_t i = 0; i < p.not_carried_over.size(); ++i) {
            EXPECT_EQ(p.not_carried_over[i].shortcut, parsed->not_carried_over[i].shortcut);
            EXPECT_TRUE(p.not_carried_over[i].reason.startsWith(parsed->not_carried_over[i].reason));
        }
        EXPECT_TRUE(h.dialogs->shown.back().text.contains(QStringLiteral("%1 shortcut").arg(p.shortcuts)))
            << h.dialogs->shown.back().text.toStdString();
        EXPECT_TRUE(h.app->snippets() == before);
        // Bytes are compared rather than maps, so a rewrite that altered just the layout of the
        // file would be noticed too.
        EXPECT_EQ(read_all(h.data_path()), saved_before);

        // An empty list of choices accepts the preview, whereas no list at all would cancel it.
        h.import(fixture(c.path), std::vector<ClashChoice>{});
        CategoryMap expected = before;
        merge_backup(expected, parsed->categories);
        EXPECT_TRUE(h.app->snippets() == expected);
        EXPECT_TRUE(h.on_disk() == expected);
        EXPECT_EQ(h.dialogs->shown.back(),
                  (Shown{"information", "Brevix", "Shortcuts imported successfully!"}));
    }
}

// Literal numbers, unlike the test above, which takes its expectations from the parser. The import
// is cancelled because the preview alone carries the counts.
TEST(OtherExpanderImport, TheFixtureCountsAreThoseOfTheirFiles) {
    Harness h;
    h.import(fixture("espanso"), std::nullopt);
    ASSERT_TRUE(h.dialogs->last_preview.has_value());
    const ImportPreview& p = *h.dialogs->last_preview;
    EXPECT_EQ(p.shortcuts, 10u);
    EXPECT_EQ(p.categories, 2u);
    EXPECT_EQ(p.new_categories, 2u);
    EXPECT_TRUE(p.clashes.empty());
    ASSERT_EQ(p.untypable.size(), 1u);
    EXPECT_EQ(p.untypable[0].shortcut, QStringLiteral("two words"));
    EXPECT_EQ(p.not_carried_over.size(), 7u);
    EXPECT_EQ(h.dialogs->shown.back().text,
              QStringLiteral("10 shortcuts in 2 categories (2 new); 0 shortcuts would replace one of yours; "
                             "1 cannot be typed as they stand; 7 could not be carried over."));
}

// The CSV fixture brings btw into General and addr into Home; both clash with what the user has.
TEST(OtherExpanderImport, EachChoiceForAClashIsKept) {
    // btw2 is already taken, so keeping both versions of btw has to skip a number and arrive at
    // btw3. Home has no addr2, so there the first try is free.
    const CategoryMap before =
        map_of({{"General", {{"btw", "mine"}, {"btw2", "taken"}}}, {"Home", {{"addr", "old street"}}}});
    struct Case {
        const char* name;
        // Matched to the clashes by position: the first answers btw in General, the second addr in
        // Home. The "one of each" case would come out differently if the two were swapped.
        std::vector<ClashChoice> choices;
        // The expected result for the two clashing categories. What the file brings besides them
        // is the same in each case and is merged in below.
        CategoryMap general_and_home;
    };
    const Case cases[] = {
        {"keep mine", {ClashChoice::kKeepMine, ClashChoice::kKeepMine}, before},
        {"take theirs",
         {ClashChoice::kTakeTheirs, ClashChoice::kTakeTheirs},
         map_of({{"General", {{"btw", "by the way"}, {"btw2", "taken"}}},
                 {"Home", {{"addr", "12 Main St\r\nSpringfield"}}}})},
        {"keep both: theirs under the first free number",
         {ClashChoice::kKeepBoth, ClashChoice::kKeepBoth},
         map_of({{"General", {{"btw", "mine"}, {"btw2", "taken"}, {"btw3", "by the way"}}},
                 {"Home", {{"addr", "old street"}, {"addr2", "12 Main St\r\nSpringfield"}}}})},
        {"one of each",
         {ClashChoice::kTakeTheirs, ClashChoice::kKeepBoth},
         map_of({{"General", {{"btw", "by the way"}, {"btw2", "taken"}}},
                 {"Home", {{"addr", "old street"}, {"addr2", "12 Main St\r\nSpringfield"}}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(before);
        // Switched on before the import, so the registrations checked at the end must have
        // followed the change of the map.
        h.app->toggle_active();
        h.import(fixture("csv/shortcuts.csv"), c.choices);

        ASSERT_TRUE(h.dialogs->last_preview.has_value());
        const ImportPreview& p = *h.dialogs->last_preview;
        ASSERT_EQ(p.clashes.size(), 2u);
        EXPECT_EQ(p.clashes[0].shortcut, QStringLiteral("btw"));
        EXPECT_EQ(p.clashes[0].mine, QStringLiteral("mine"));
        EXPECT_EQ(p.clashes[0].theirs, QStringLiteral("by the way"));
        EXPECT_EQ(p.clashes[1].category, QStringLiteral("Home"));
        // The file brings four categories: General and Home exist already, Imported and Work are
        // the two new ones.
        EXPECT_EQ(p.new_categories, 2u);

        CategoryMap expected = c.general_and_home;
        merge_backup(expected, map_of({{"Imported", {{"quote", "She said \"hi\""}, {"mixed", "padded"}}},
                                       {"Work", {{"sig", "Best, Ann"}}}}));
        EXPECT_TRUE(h.app->snippets() == expected);
        EXPECT_TRUE(h.on_disk() == expected);
        // The count the harness saved, 7, has to survive the save made by the import.
        EXPECT_EQ(load_data(h.data_path()).expansions, 7u);
        EXPECT_EQ(testing::registered(*h.service).size(), total_shortcuts(expected))
            << "the imported shortcuts expand at once";
    }
}

TEST(OtherExpanderImport, CancelChangesNothing) {
    const CategoryMap before = map_of({{"General", {{"btw", "mine"}}}});
    Harness h(before);
    // With the switch on there are registrations that a cancelled import could disturb; they are
    // compared along with the map and the bytes on disk.
    h.app->toggle_active();
    const QByteArray saved = read_all(h.data_path());
    const QStringList registered = testing::registered(*h.service);

    h.import(fixture("csv/shortcuts.csv"), std::nullopt);

    EXPECT_TRUE(h.preview_shown());
    EXPECT_EQ(h.dialogs->shown.back().kind, QStringLiteral("preview")) << "no box after Cancel";
    EXPECT_TRUE(h.app->snippets() == before);
    EXPECT_EQ(read_all(h.data_path()), saved);
    EXPECT_EQ(testing::registered(*h.service), registered);
}

TEST(OtherExpanderImport, ABadFileGetsAClearMessageAndChangesNothing) {
    struct Case {
        const char* name;
        const char* file;  // written into the test's folder; empty: the folder itself
        QByteArray bytes;
        const char* says;
    };
    const Case cases[] = {
        {"broken YAML", "match.yml", "matches:\n  - trigger: a\n    replace: [b, c\n",
         "not valid YAML at line 4"},
        {"a match without trigger", "match.yml",
         "matches:\n  - trigger: ok\n    replace: x\n  - replace: y\n", "a match has no trigger"},
        {"a CSV file that is not UTF-8", "list.csv", "a,caf\xe9\n", "not UTF-8"},
        {"a folder of neither kind", "", {}, "holds neither espanso match files nor AutoKey phrases"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CategoryMap before = map_of({{"General", {{"btw", "mine"}}}});
        Harness h(before);
        const QByteArray saved = read_all(h.data_path());
        QString path = h.dir.path();
        // An empty name leaves `path` at the folder itself. A file of no known kind is put there,
        // so the folder is refused for what it holds and not for being empty.
        if (*c.file) {
            path = h.file(QString::fromLatin1(c.file));
            write_all(path, c.bytes);
        } else {
            write_all(h.file(QStringLiteral("notes.md")), "nothing to import");
        }
        // The queued answer would accept a preview, so an unchanged map is owed to the refusal and
        // not to a Cancel.
        h.import(path, std::vector<ClashChoice>{});

        EXPECT_FALSE(h.preview_shown());
        // The error is the second and last entry, so no success box follows it.
        ASSERT_EQ(h.dialogs->shown.size(), 2u);
        const Shown& box = h.dialogs->shown.back();
        EXPECT_EQ(box.kind, QStringLiteral("error"));
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("Failed to import:\n"))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QString::fromLatin1(c.says))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QStringLiteral("Nothing was imported."))) << box.text.toStdString();
        EXPECT_TRUE(h.app->snippets() == before);
        EXPECT_EQ(read_all(h.data_path()), saved);
    }
}

TEST(OtherExpanderImport, BrevixBackupsGoTheirOwnWayWithoutAPreview) {
    Harness h(map_of({{"General", {{"btw", "mine"}}}}));
    const QString path = h.file(QStringLiteral("brevix_backup.json"));
    write_all(path, backup_file_bytes(map_of({{"General", {{"btw", "theirs"}}}})));
    // The queued answer would keep the user's text. The file's text winning all the same shows
    // that the answer was not asked for.
    h.import(path, std::vector<ClashChoice>{ClashChoice::kKeepMine});

    EXPECT_FALSE(h.preview_shown());
    EXPECT_TRUE(h.app->snippets() == map_of({{"General", {{"btw", "theirs"}}}})) << "a backup's texts win";
    EXPECT_EQ(h.dialogs->shown.back(), (Shown{"information", "Brevix", "Shortcuts imported successfully!"}));
}

// The texts hold what is hard to carry in CSV: quotes beside a comma, a comma in a category name,
// a line break within a text and a character outside ASCII. Comparing whole maps after the round
// trip catches a loss in any of them.
TEST(CsvExport, ExportedCsvImportsBackAsItWas) {
    const CategoryMap map = map_of({{"General", {{"btw", "by the way"}, {"q", "She said \"hi\", twice"}}},
                                    {"Home, sweet", {{"addr", "12 Main St\nSpringfield"}}},
                                    {"Work", {{"sig", "(date) \u2014 Ann"}}}});
    Harness h(map);
    const QString path = h.file(QStringLiteral("shortcuts.csv"));
    h.dialogs->paths.push_back(path);
    h.app->export_snippets();

    EXPECT_TRUE(h.dialogs->last_filter.contains(QStringLiteral("CSV files (*.csv)")));
    EXPECT_EQ(h.dialogs->shown.back(),
              (Shown{"information", "Brevix", QStringLiteral("Shortcuts exported to:\n") + path}));
    EXPECT_TRUE(read_all(path).startsWith("shortcut,text,category\r\n"));

    // A second harness with the default map, so the snippets can have come from nowhere but the
    // file. The comparison with `map` also needs the default map to add nothing that `map` lacks.
    Harness fresh;
    fresh.import(path, std::vector<ClashChoice>{});
    EXPECT_EQ(fresh.dialogs->last_preview->kind_name, QStringLiteral("CSV file"));
    EXPECT_TRUE(fresh.app->snippets() == map);

    // The same export under a name ending in .json: the format follows the name chosen.
    const QString json = h.file(QStringLiteral("backup.json"));
    h.dialogs->paths.push_back(json);
    h.app->export_snippets();
    EXPECT_EQ(read_all(json), backup_file_bytes(map)) << "any other name is Brevix's own JSON";
}

}  // namespace
}  // namespace brevix
