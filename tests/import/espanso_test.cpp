/*
 * Runs the espanso importer over a fixture folder, over single files and over input built to
 * exceed its limits. read_foreign_import and read_espanso_folder take a path, while
 * parse_espanso_file takes the bytes and the name of the category to fill. A good result is
 * checked in parts: categories holds what was taken, not_carried_over what was left out or lost
 * something, and untypable what was taken although it cannot be typed. A failed result is checked
 * by fragments of its error text.
 */
#include <QDir>
#include <QTemporaryDir>

#include "import/foreign_import.h"
#include "import_fixtures.h"

namespace brevix {
namespace {

using testing::expect_named;
using testing::fixture;
using testing::map_of;
using testing::read_all;

// fixtures/espanso is espanso's configuration folder as its documentation lays it out: config/ with
// settings, match/ with match files (base.yml, and work/mail.yml in a subfolder). base.yml shows the
// documented match forms: `trigger`, `triggers`, a `|` block, `vars` and `global_vars` of type date
// with strftime formats, echo, shell, `regex`, `form` and `image_path`.
TEST(EspansoImport, TakesTheMatchFolderWithDateVariablesMappedAndNamesTheRest) {
    const auto result = read_foreign_import(fixture("espanso"));
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->kind, ImportKind::Espanso);
    // A category is named by the file's path below match/ without its extension, so work/mail.yml
    // becomes "work/mail". The line break ending ":sig" is part of the text: a YAML `|` block
    // keeps one final line break, and the import must not trim it.
    EXPECT_EQ(result->categories, map_of({{"base",
                                           {{":espanso", "Hi there!"},
                                            {":br", "Best Regards,\nJon Snow"},
                                            {":hello", "world"},
                                            {":hi", "world"},
                                            {":sig", "Kind regards,\nJon\n"},
                                            {":now", "It is (time_24) on (date)"},
                                            {":long", "(day), (date) at (time)"},
                                            {":quote", "Stay hungry"},
                                            {"two words", "spaced trigger"}}},
                                          // A global variable of base.yml serves the other files too.
                                          {"work/mail", {{":addr", "(date), 12 Main St"}}}}));
    // `false` selects the shortcuts that were not imported. The list must match in number and
    // order, while each reason need only contain the given words. ":clip" stands last because it
    // comes from work/mail.yml, after those of base.yml.
    expect_named(*result, false,
                 {{":eu", "\"%d.%m.%Y\""},
                  {":tomorrow", "offset"},
                  {":shell", "script"},
                  {R"(:greet\((?P<person>.*)\))", "regular expression"},
                  {":form", "form"},
                  {":cat", "image"},
                  {":clip", "clipboard"}});
    // An untypable shortcut is still imported: "two words" is in the map above as well as here.
    // The size is asserted first because the next lines index the list.
    ASSERT_EQ(result->untypable.size(), 1u);
    EXPECT_EQ(result->untypable[0].shortcut, "two words");
    EXPECT_EQ(result->untypable[0].category, "base");
}

TEST(EspansoImport, OneFileAloneLacksTheGlobalVariablesOfAnother) {
    const auto result = parse_espanso_file(read_all(fixture("espanso/match/work/mail.yml")), "mail");
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_TRUE(result->categories.empty());
    // In the folder import ":addr" became "(date), 12 Main St". Here nothing defines `today`, so
    // the shortcut is left out and the reason quotes the unresolved reference, rather than a text
    // with a hole being imported.
    expect_named(*result, false, {{":addr", "{{today}}"}, {":clip", "clipboard"}});
}

TEST(EspansoImport, SaysThatTheImportsOfAFileChosenAloneAreNotRead) {
    const auto result =
        parse_espanso_file("imports:\n  - \"_shared.yml\"\nmatches:\n  - {trigger: a, replace: b}\n", "f");
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->categories, map_of({{"f", {{"a", "b"}}}}));
    // The notice concerns the whole file, so its shortcut is empty. It counts as imported with a
    // loss, since the file's own match "a" was taken.
    expect_named(*result, true, {{"", "import the whole match folder"}});
}

TEST(EspansoImport, RefusesBadFilesSayingWhereAndTakesNothing) {
    struct Case {
        const char* name;
        QByteArray yaml;
        const char* message;
    };
    const Case cases[] = {
        {"trigger not a text", "matches:\n  - trigger: [a, b]\n    replace: x\n",
         "line 2: \"trigger\" must be a text"},
        {"matches not a list", "matches:\n  a: 1\n", "line 2: \"matches\" must be a list"},
        {"match without trigger", "matches:\n  - trigger: ok\n    replace: x\n  - replace: y\n",
         "line 4: a match has no trigger"},
        {"broken YAML", "matches:\n  - trigger: a\n    replace: [b, c\n", "not valid YAML at line 4"},
        {"a list at the top", "- a\n- b\n", "line 1: a match file holds"},
        {"vars not a list", "matches:\n  - trigger: a\n    replace: b\n    vars: 3\n",
         "line 4: the variables"},
        {"not UTF-8", "matches:\n  - trigger: \"caf\xe9\"\n", "Line 2 of the file \"f\" is not UTF-8"},
    };
    for (const auto& c : cases) {
        const auto result = parse_espanso_file(c.yaml, "f");
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_NE(result.error().find(c.message), std::string::npos) << c.name << ": " << result.error();
        EXPECT_NE(result.error().find("Nothing was imported."), std::string::npos) << c.name;
    }
}

TEST(EspansoImport, StopsAtLimitsInsteadOfFillingMemoryOrTheStack) {
    // Deep nesting: the YAML reader's own depth guard, reported like any other error.
    const QByteArray deep = "matches: " + QByteArray(100000, '[') + QByteArray(100000, ']') + "\n";
    const auto nested = parse_espanso_file(deep, "deep");
    ASSERT_FALSE(nested.ok());
    EXPECT_NE(nested.error().find("not valid YAML"), std::string::npos) << nested.error();

    // Aliases repeat one text without repeating its bytes: 80 uses of a 1 MB text.
    QByteArray aliases = "big: &big \"" + QByteArray(1 << 20, 'x') + "\"\nmatches:\n";
    // Each alias adds 1,048,576 characters, so 80 make 83,886,080 from a file of little more than
    // 1 MB. A limit on the file's size alone would not notice this.
    for (int i = 0; i < 80; ++i) aliases += "  - {trigger: t" + QByteArray::number(i) + ", replace: *big}\n";
    const auto repeated = parse_espanso_file(aliases, "aliases");
    ASSERT_FALSE(repeated.ok());
    EXPECT_NE(repeated.error().find("more than 67 million characters"), std::string::npos)
        << repeated.error();
}

TEST(EspansoImport, RefusesAFolderNestedBeyondTheLimit) {
    QTemporaryDir dir;
    QString path = dir.path();
    // Twenty levels exceed the limit of 16. The match file at the bottom is valid, so depth is the
    // only reason left to refuse the folder.
    for (int i = 0; i < 20; ++i) path += QStringLiteral("/d");
    ASSERT_TRUE(QDir().mkpath(path));
    testing::write_all(path + QStringLiteral("/deep.yml"), "matches:\n  - {trigger: a, replace: b}\n");
    const auto result = read_espanso_folder(dir.path());
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().find("more than 16 folders deep"), std::string::npos) << result.error();
}

}  // namespace
}  // namespace brevix
