/*
 * Covers the backup format in both directions: writing a category map as JSON, parsing it back,
 * and merging the result into an existing map. Parsing yields a ParsedBackup whose kind separates
 * a backup, the program's own data file and invalid input, with the categories or an error beside
 * it. Invalid input must leave the categories empty, so a caller never gets half a file. The tests
 * are mostly tables of bytes and expected results, and a round trip at the end ties writer and
 * parser together.
 */
#include "store/backup_file.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "map_fixtures.h"
#include "qt_print.h"
#include "store/data_file.h"

namespace brevix {
namespace {

using Kind = ParsedBackup::Kind;

using testing::map_of;

TEST(BackupFileBytes, AreTheCategoryMapAloneInTheDataFileLayout) {
    struct Case {
        const char* name;
        CategoryMap map;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"default map", default_category_map(), "{\n  \"General\": {}\n}"},
        {"empty map", CategoryMap{}, "{}"},
        {"escapes and order",
         map_of(
             {{"Work", {{"sig", "Best,\n\"Ann\"\t\\ /"}, {"caf\u00e9", "\U0001F600\u007f"}}}, {"Empty", {}}}),
         "{\n"
         "  \"Work\": {\n"
         "    \"sig\": \"Best,\\n\\\"Ann\\\"\\t\\\\ /\",\n"
         "    \"caf\\u00e9\": \"\\ud83d\\ude00\\u007f\"\n"
         "  },\n"
         "  \"Empty\": {}\n"
         "}"},
    };
    for (const auto& c : cases) EXPECT_EQ(backup_file_bytes(c.map), c.bytes) << c.name;
}

TEST(BackupFileBytes, MatchTheSnippetsMemberOfTheDataFile) {
    const CategoryMap map = map_of({{"General", {{"addr", "(date)"}}}, {"Imported", {}}});
    // The data file nests the same text one level deeper.
    QByteArray nested = backup_file_bytes(map).replace("\n", "\n  ");
    // The 7 is only the count stored beside the map. The comma in the expected text shows that
    // another member follows "snippets".
    EXPECT_TRUE(data_file_bytes(map, 7).contains("\"snippets\": " + nested + ",\n"))
        << data_file_bytes(map, 7).toStdString();
}

TEST(ParseBackupFile, TakesEachShapeOfValidFile) {
    struct Case {
        const char* name;
        QByteArray bytes;
        Kind kind;
        CategoryMap categories;
    };
    // The first member decides the shape: if it holds a text, the file is a flat map and goes into
    // "Imported". "snippets" together with "expansions", in either order, makes a data file, even
    // if the count is not a number; "snippets" alone is an ordinary category. A byte-order mark at
    // the start of the file is skipped, but an escaped U+FEFF inside a name or text is kept. The
    // texts with U+0000 are built with an explicit length, since a plain C string would end at the
    // zero.
    const Case cases[] = {
        {"empty object", "{}", Kind::Backup, CategoryMap{}},
        {"default map", "{\n  \"General\": {}\n}", Kind::Backup, default_category_map()},
        {"flat map, in file order", R"({"b": "two", "a": "one"})", Kind::Backup,
         map_of({{"Imported", {{"b", "two"}, {"a", "one"}}}})},
        {"first category empty", R"({"A": {}, "B": {"x": "y"}})", Kind::Backup,
         map_of({{"A", {}}, {"B", {{"x", "y"}}}})},
        {"names taken as they stand", R"({" Mixed Case ": {"Two Words": " t "}})", Kind::Backup,
         map_of({{" Mixed Case ", {{"Two Words", " t "}}}})},
        {"a category named snippets", R"({"snippets": {"a": "b"}})", Kind::Backup,
         map_of({{"snippets", {{"a", "b"}}}})},
        {"leading U+FEFF kept apart from the same name without it",
         R"({"\ufeffWork": {"\ufeffa": "\ufeff\ufeffBest"}, "Work": {"a": "b"}})", Kind::Backup,
         map_of({{QStringLiteral("\ufeffWork"),
                  {{QStringLiteral("\ufeffa"), QStringLiteral("\ufeff\ufeffBest")}}},
                 {"Work", {{"a", "b"}}}})},
        {"U+0000 inside texts", R"({"A\u0000": {"k": "x\u0000y"}})", Kind::Backup,
         map_of({{QString::fromUtf8("A\0", 2), {{"k", QString::fromUtf8("x\0y", 3)}}}})},
        {"data file whose count is not a number",
         R"({"snippets": {"General": {"a": "b"}}, "expansions": "7"})", Kind::DataFile,
         map_of({{"General", {{"a", "b"}}}})},
        {"byte-order mark", "\xEF\xBB\xBF{\"A\": {\"k\": \"caf\\u00e9\"}}", Kind::Backup,
         map_of({{"A", {{"k", "caf\u00e9"}}}})},
        {"data file", R"({"snippets": {"Work": {"sig": "Best"}}, "expansions": 42})", Kind::DataFile,
         map_of({{"Work", {{"sig", "Best"}}}})},
        {"data file, members reversed", R"({"expansions": 1, "snippets": {"G": {}}})", Kind::DataFile,
         map_of({{"G", {}}})},
        {"data file with no shortcuts", R"({"snippets": {}, "expansions": 0})", Kind::DataFile,
         CategoryMap{}},
    };
    for (const auto& c : cases) {
        const ParsedBackup parsed = parse_backup_file(c.bytes);
        // The parser's own error is printed on a mismatch, which tells why a file expected to be
        // valid was refused.
        EXPECT_EQ(parsed.kind, c.kind) << c.name << ": " << parsed.error.toStdString();
        EXPECT_TRUE(parsed.categories == c.categories) << c.name;
    }
}

TEST(ParseBackupFile, DescribesWhatIsWrongAndKeepsNothing) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString error;
    };
    // Columns count from 1 and point to where reading failed: in the bad literal, column 16 is the
    // brace found where the "e" of "true" was due. The NUL case has 9 bytes of JSON and 4 more, so
    // the rest starts at byte 10; its length of 13 is given because the zeros would otherwise end
    // the array. A third member beside "snippets" and "expansions" makes the file an ordinary
    // backup, in which "G" is a shortcut without a text. A name of 100 letters is cut to 59 and an
    // ellipsis.
    const Case cases[] = {
        {"array", "[1, 2]", "The file holds a list; a backup holds an object of categories."},
        {"string", R"("text")", "The file holds a text; a backup holds an object of categories."},
        {"number", "42", "The file holds a number; a backup holds an object of categories."},
        {"true", "true", "The file holds true or false; a backup holds an object of categories."},
        {"false", "false", "The file holds true or false; a backup holds an object of categories."},
        {"null", "null", "The file holds null; a backup holds an object of categories."},
        {"zero bytes", "",
         "The file is not valid JSON at line 1, column 1: syntax error while parsing value"},
        {"unclosed object", "{\n  \"A\": {\n    \"k\": \"v\"\n  }\n",
         "The file is not valid JSON at line 5, column 1: syntax error while parsing object"},
        {"bad literal", "{\"A\": {\"k\": tru}}",
         "The file is not valid JSON at line 1, column 16: syntax error while parsing value - invalid "
         "literal"},
        {"a number beyond a double", "{\"A\": {\"k\": 1e400}}",
         "The file is not valid JSON: number overflow"},
        {"trailing text", "{} x", "The file is not valid JSON at line 1, column 4:"},
        {"ill-formed UTF-8", "{\"A\": {\"k\": \"\xff\"}}",
         "The file is not valid JSON at line 1, column 14:"},
        {"later category holds a number", R"({"A": {"x": "y"}, "B": 5})",
         "The category \"B\" holds a number; an object of shortcuts and their texts was expected. Nothing "
         "was "
         "imported."},
        {"category holds a text", R"({"A": {}, "B": "text"})", "The category \"B\" holds a text;"},
        {"text not a string", R"({"A": {"x": "y", "z": [1]}})",
         "The shortcut \"z\" in the category \"A\" has a list as its text; a text in quotes was expected. "
         "Nothing "
         "was imported."},
        {"flat map with a later non-text", R"({"a": "x", "b": {"c": "d"}})",
         "The shortcut \"b\" in the category \"Imported\" has an object as its text;"},
        {"category given twice", R"({"A": {"x": "1"}, "B": {}, "A": {"y": "2"}})",
         "The category \"A\" is given more than once in the file. Nothing was imported."},
        {"shortcut given twice", R"({"A": {"x": "1", "x": "2"}})",
         "The shortcut \"x\" is given more than once in the category \"A\". Nothing was imported."},
        {"flat map shortcut given twice", R"({"x": "1", "y": "", "x": "2"})",
         "The shortcut \"x\" is given more than once in the file. Nothing was imported."},
        {"a fault of shape is named before a duplicate", R"({"A": {"x": "1"}, "A": 2})",
         "The category \"A\" holds a number;"},
        {"bytes after a NUL", QByteArray("{\"A\": {}}\0\0\0x", 13),
         "The file holds 4 bytes after its data, from a NUL byte at byte 10 on; it is not a whole backup. "
         "Nothing was imported."},
        {"a lone surrogate", R"({"A": {"k": "\ud800"}})",
         "The file is not valid JSON at line 1, column 20: syntax error while parsing value - invalid "
         "string: "
         "surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF"},
        {"data file with another member", R"({"snippets": {"G": {}}, "expansions": 3, "x": 1})",
         "The shortcut \"G\" in the category \"snippets\" has an object as its text;"},
        {"long names are cut", "{\"" + QByteArray(100, 'n') + "\": 1}",
         "The category \"" + QString(59, u'n') + "\u2026\" holds a number;"},
    };
    for (const auto& c : cases) {
        const ParsedBackup parsed = parse_backup_file(c.bytes);
        EXPECT_EQ(parsed.kind, Kind::Invalid) << c.name;
        // Only the beginning is compared, so a case may leave out the rest of a long message.
        EXPECT_TRUE(parsed.error.startsWith(c.error)) << c.name << ": " << parsed.error.toStdString();
        // This also holds where the fault comes late, as with "B": 5 after a valid category "A".
        EXPECT_TRUE(parsed.categories.empty()) << c.name;
    }
}

TEST(ParseBackupFile, ReportsProgressAndStopsWhenCancelled) {
    QByteArray bytes = "{";
    // Gives 20,000 small categories, "c0" to "c19999", with a comma before each but the first.
    for (int i = 0; i < 20000; ++i)
        bytes += (i ? ", \"c" : "\"c") + QByteArray::number(i) + "\": {\"k\": \"v\"}";
    bytes += "}";
    // Both values are handed over by pointer and must outlive the call. Being atomic, they can be
    // set or read from another thread while the parser runs.
    std::atomic<bool> cancel = false;
    // Starts below any real percentage, so the check for at least 80 passes only if the parser has
    // reported progress.
    std::atomic<int> percent = -1;
    const ParsedBackup whole = parse_backup_file(bytes, ParseControl{&cancel, &percent});
    EXPECT_EQ(whole.kind, Kind::Backup);
    EXPECT_EQ(whole.categories.size(), 20000u);
    // The last report need not be exactly 100, so callers should take the end of the call, not the
    // percentage, as the sign of completion.
    EXPECT_GE(percent.load(), 80);
    EXPECT_LE(percent.load(), 100);

    // Setting the flag before the call makes the outcome independent of timing: the parser must
    // notice it at some point on its way through.
    cancel = true;
    const ParsedBackup stopped = parse_backup_file(bytes, ParseControl{&cancel, &percent});
    EXPECT_EQ(stopped.kind, Kind::Invalid);
    // A cancelled parse has the same kind as a broken file; only this flag tells them apart.
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_TRUE(stopped.categories.empty());
}

TEST(ReadBackupFile, NamesAFileThatCannotBeRead) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("gone.json"));
    const ParsedBackup parsed = read_backup_file(missing);
    EXPECT_EQ(parsed.kind, Kind::Invalid);
    // The path is checked in full, but the reason after the colon is left open.
    EXPECT_TRUE(parsed.error.startsWith("Cannot read " + missing + ": ")) << parsed.error.toStdString();
}

TEST(MergeBackup, ReplacesInPlaceAndAppendsInFileOrder) {
    struct Case {
        const char* name;
        CategoryMap into;
        CategoryMap from;
        CategoryMap merged;
    };
    // Shared by most cases as the map to merge into; it is const, so no case can alter it for the
    // next.
    const CategoryMap general = map_of({{"General", {{"addr", "Main St"}, {"sig", "Ann"}}}});
    // A shortcut already present keeps its place and takes the new text; an unknown one goes to
    // the end of its category. Merging "new" and "a" into "a", "keep" therefore gives "a" with the
    // text "fresh", then "keep", then "new". Shortcuts the backup does not mention stay. Names are
    // compared with case, so "Addr" does not replace "addr", and "general" becomes a second
    // category.
    const Case cases[] = {
        {"nothing to merge", general, CategoryMap{}, general},
        {"into a missing Imported", general, map_of({{"Imported", {{"b", "1"}, {"a", "2"}}}}),
         map_of(
             {{"General", {{"addr", "Main St"}, {"sig", "Ann"}}}, {"Imported", {{"b", "1"}, {"a", "2"}}}})},
        {"into an existing Imported", map_of({{"Imported", {{"a", "old"}, {"keep", "k"}}}, {"General", {}}}),
         map_of({{"Imported", {{"new", "n"}, {"a", "fresh"}}}}),
         map_of({{"Imported", {{"a", "fresh"}, {"keep", "k"}, {"new", "n"}}}, {"General", {}}})},
        {"a shortcut differing in case stands beside the original", general,
         map_of({{"General", {{"Addr", "X"}}}}),
         map_of({{"General", {{"addr", "Main St"}, {"sig", "Ann"}, {"Addr", "X"}}}})},
        {"categories differing in case are separate", general, map_of({{"general", {{"addr", "Y"}}}}),
         map_of({{"General", {{"addr", "Main St"}, {"sig", "Ann"}}}, {"general", {{"addr", "Y"}}}})},
        {"new categories at the end, empty ones too", general,
         map_of({{"Z", {}}, {"General", {{"sig", "Bo"}}}}),
         map_of({{"General", {{"addr", "Main St"}, {"sig", "Bo"}}}, {"Z", {}}})},
        {"the same map merged into itself", general, general, general},
    };
    for (const auto& c : cases) {
        // merge_backup changes its first argument, so each case works on a copy.
        CategoryMap map = c.into;
        merge_backup(map, c.from);
        EXPECT_TRUE(map == c.merged) << c.name;
    }
}

TEST(BackupFile, ReadsBackWhatItWrites) {
    // Collects the awkward values: an empty category name, an empty shortcut with an empty text,
    // an empty category, and a text of the single character U+0000. That last text has length one
    // and must not come back empty, so it has to be written as an escape, since JSON forbids raw
    // control characters in a string.
    const CategoryMap map =
        map_of({{"", {{"", ""}}},
                {"Work", {{"caf\u00e9", "line\nbreak \U0001F600"}, {"nul", QString(QChar(0))}}},
                {"Empty", {}}});
    const ParsedBackup parsed = parse_backup_file(backup_file_bytes(map));
    EXPECT_EQ(parsed.kind, Kind::Backup);
    EXPECT_TRUE(parsed.categories == map);
}

}  // namespace
}  // namespace brevix
