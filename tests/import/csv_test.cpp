/*
 * Checks CSV import and export against each other and against fixed text. One test goes through
 * read_foreign_import with a fixture file, which also checks that the kind is recognised; the
 * others hand bytes straight to parse_csv_file. The export tests compare the exact bytes of
 * csv_file_bytes, then feed such bytes back to the parser and expect the same map.
 */
#include "import/csv_file.h"

#include <QStringEncoder>

#include "import/foreign_import.h"
#include "import_fixtures.h"

namespace brevix {
namespace {

using testing::fixture;
using testing::map_of;

// fixtures/csv/shortcuts.csv follows RFC 4180: CR LF row ends, a header row, quoted fields holding a
// line break, a comma and doubled quotes, an empty category, and unquoted fields with spaces around
// them (which readers trim).
TEST(CsvImport, ReadsQuotedFieldsAndTheOptionalCategory) {
    const auto result = read_foreign_import(fixture("csv/shortcuts.csv"));
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->kind, ImportKind::Csv);
    // The row with an empty category lands in "Imported", and the CR LF inside the quoted address
    // is kept as it is.
    EXPECT_EQ(result->categories, map_of({{"General", {{"btw", "by the way"}}},
                                          {"Home", {{"addr", "12 Main St\r\nSpringfield"}}},
                                          {"Imported", {{"quote", "She said \"hi\""}, {"mixed", "padded"}}},
                                          {"Work", {{"sig", "Best, Ann"}}}}));
    EXPECT_TRUE(result->not_carried_over.empty());
}

TEST(CsvImport, ReadsTheUsualVariants) {
    struct Case {
        const char* name;
        QByteArray csv;
        CategoryMap map;
    };
    // The separator may be a comma, a semicolon or a tab, and a header row is recognised in either
    // letter case shown here. Without a category column, entries go to "Imported". A file with
    // only a header is a valid, empty import, not an error.
    const Case cases[] = {
        {"no header, LF ends, no final line end", "a,one\nb,two",
         map_of({{"Imported", {{"a", "one"}, {"b", "two"}}}})},
        {"semicolons, as spreadsheets write in many languages",
         "Shortcut;Text;Category\nbtw;by the way;Work\n", map_of({{"Work", {{"btw", "by the way"}}}})},
        {"tabs", "a\tone two\n", map_of({{"Imported", {{"a", "one two"}}}})},
        {"UTF-8 mark and accents",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9,cr\xC3\xA8me\n",
         map_of({{"Imported", {{"caf\u00e9", "cr\u00e8me"}}}})},
        {"blank lines between rows", "a,one\n\n\nb,two\n",
         map_of({{"Imported", {{"a", "one"}, {"b", "two"}}}})},
        {"a header alone", "shortcut,text\n", CategoryMap{}},
    };
    for (const auto& c : cases) {
        const auto result = parse_csv_file(c.csv);
        ASSERT_TRUE(result.ok()) << c.name << ": " << result.error();
        EXPECT_EQ(result->categories, c.map) << c.name;
    }
    // The byte order mark written first is what tells this text apart from UTF-8.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray wide = utf16.encode(QStringLiteral("a,\u00e9t\u00e9\r\n"));
    const auto result = parse_csv_file(wide);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->categories, map_of({{"Imported", {{"a", "\u00e9t\u00e9"}}}}));
}

TEST(CsvImport, RefusesBadRowsNamingTheLine) {
    struct Case {
        QByteArray csv;
        const char* message;
    };
    // Each script starts with a good row, to show that one bad row refuses the whole file. An
    // unclosed quote is reported at the line where it opens, not where the file ends. The lone
    // byte E9 is an accented e in Latin-1 but cannot stand before a line feed in UTF-8.
    const Case cases[] = {
        {"a,one\nb,\"never closed\n", "ends inside a quoted field that begins on line 2"},
        {"a,one\nb,\"x\"y\n", "Line 2 of the file is not valid CSV"},
        {"a,one\nlonely\n", "Line 2 of the file has 1 column"},
        {"a,one\nb,two,c,d\n", "Line 2 of the file has more than 3 columns"},
        {"a,one\nb,caf\xe9\n", "Line 2 of the CSV file is not UTF-8"},
    };
    for (const auto& c : cases) {
        const auto result = parse_csv_file(c.csv);
        ASSERT_FALSE(result.ok()) << c.csv.toStdString();
        EXPECT_NE(result.error().find(c.message), std::string::npos) << result.error();
        EXPECT_NE(result.error().find("Nothing was imported."), std::string::npos) << result.error();
    }
}

TEST(CsvExport, WritesTheColumnsImportReadsQuotingOnlyWhereNeeded) {
    // "Empty" has no entries and so gives no row. "Work; Home" is quoted although commas separate
    // the columns, since import also accepts semicolons. " x " is quoted because import trims
    // unquoted fields, while the inner spaces of "by the way" need no quotes.
    const CategoryMap map = map_of({{"General", {{"btw", "by the way"}, {"q", "say \"hi\", then go"}}},
                                    {"Empty", {}},
                                    {"Work; Home", {{"addr", "12 Main St\nSpringfield"}, {"pad", " x "}}}});
    EXPECT_EQ(csv_file_bytes(map),
              "shortcut,text,category\r\n"
              "btw,by the way,General\r\n"
              "q,\"say \"\"hi\"\", then go\",General\r\n"
              "addr,\"12 Main St\nSpringfield\",\"Work; Home\"\r\n"
              "pad,\" x \",\"Work; Home\"\r\n");
}

TEST(CsvExport, ReadsBackAsTheSameMap) {
    // These values are ones a careless round trip would change: outer spaces and tabs that
    // trimming would remove, mixed line ends, doubled quotes, and a leading U+FEFF that looks like
    // a byte order mark. The NUL is built from a QChar because a plain string literal would end
    // there. No category is empty, as it would not come back.
    const CategoryMap map = map_of({{"General",
                                     {{"btw", "by the way"},
                                      {"sig", "Best,\r\n\"Ann\"\t\\ /"},
                                      {"semi", "a;b"},
                                      {"lead", "  two spaces first, a tab last\t"},
                                      {"caf\u00e9", "\U0001F600 and \u00e9"},
                                      {"nul", QString(QChar(0)) + "after"},
                                      {"\ufeffmark", "\ufefftext"}}},
                                    {"Mail, Work", {{"addr", "12 Main St\nSpringfield"}}},
                                    {"\u00c9t\u00e9 \"quoted\"", {{"x", "y"}}}});
    const auto result = parse_csv_file(csv_file_bytes(map));
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->categories, map);
}

}  // namespace
}  // namespace brevix
