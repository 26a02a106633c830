#include "import/foreign_import.h"
#include "import_fixtures.h"

namespace brevix {
namespace {

using testing::expect_named;
using testing::fixture;
using testing::map_of;
using testing::read_all;

// fixtures/autohotkey/hotstrings.ahk follows AutoHotkey's hotstring documentation: `::abbr::text`;
// comments after " ;"; the options * (no ending key), ? (inside words), C (case-sensitive), O (omit
// the ending key), B0 (no erasing), R and T (raw text), X (run code); Send's {Enter}, {Tab}, {!} and
// {U+nnnn} and its modifier characters ^ ! + #; escape sequences `; `: `` `t; continuation sections
// "(...)" with their LTrim and Join options; a hotstring whose action is code up to "return"; a block
// comment; a hotkey, which is no hotstring; #Hotstring setting the options of the lines after it;
// #IfWinActive limiting the hotstrings after it to some windows, until an #IfWinActive without one.
TEST(AutoHotkeyImport, CarriesTextHotstringsAndNamesWhatTheyDoBeyondText) {
    const auto result = read_foreign_import(fixture("autohotkey/hotstrings.ahk"));
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->kind, ImportKind::AutoHotkey);
    EXPECT_EQ(result->categories,
              map_of({{"hotstrings",
                       {{"btw", "by the way"},
                        {"fyi", "for your information"},
                        {"j@", "jsmith@example.com"},
                        {"al", "airline"},
                        {"ahk", "AutoHotkey"},
                        {"<em>", "</em>"},
                        {"raw1", "Thanks! ^_^ {and} #1"},
                        {"txt", "Plain {text} with + and !"},
                        {"sig", "Best regards,\nJohn\tSmith"},
                        {"bang", "Great! A \u00e9t\u00e9"},
                        {"esc", "semi; colon: tick` tab\tend"},
                        {"text1",
                         "Any text between the top and bottom parentheses is treated literally.\n"
                         "    Indented line keeps its indent."},
                        {"text2", "one two"},
                        {"auto", "fires at once"},
                        {"after", "back to normal"},
                        {"np", "only in Notepad"},
                        {"anywhere", "in every window"}}}}));
    expect_named(*result, false,
                 {{"BTW", "given again"},
                  {"ctrl", "Ctrl key"},
                  {"home", "{Home}"},
                  {"rmsg", "X option"},
                  {"code", "runs the code below"}});
    expect_named(*result, true,
                 {{"j@", "without an ending key"},
                  {"al", "inside words"},
                  {"ahk", "leaves out the ending key"},
                  {"<em>", "keeps the typed abbreviation"},
                  {"auto", "without an ending key"},
                  {"np", "only in some windows"}});
    EXPECT_TRUE(result->untypable.empty());
}

TEST(AutoHotkeyImport, ReadsTheOddCasesOfTheSyntax) {
    struct Case {
        const char* name;
        QByteArray script;
        CategoryMap map;
    };
    const Case cases[] = {
        {"CR LF line ends and a UTF-8 mark", "\xEF\xBB\xBF::a::one\r\n::b::two\r\n",
         map_of({{"s", {{"a", "one"}, {"b", "two"}}}})},
        {"a colon inside the abbreviation", "::a:b::text\n", map_of({{"s", {{"a:b", "text"}}}})},
        {"a semicolon without a space is text", "::u::a;b\n", map_of({{"s", {{"u", "a;b"}}}})},
        {"repeated key", "::two::x{Enter 2}y\n", map_of({{"s", {{"two", "x\n\ny"}}}})},
        {"braces named by braces", "::br::{{}x{}}\n", map_of({{"s", {{"br", "{x}"}}}})},
        {"{Raw} makes the rest text", "::r::a{Raw}^b!\n", map_of({{"s", {{"r", "a^b!"}}}})},
        {"white space in the abbreviation", ":*:by the::way\n", map_of({{"s", {{"by the", "way"}}}})},
        {"options turned off again", ":*0?0:x::y\n", map_of({{"s", {{"x", "y"}}}})},
    };
    for (const auto& c : cases) {
        const auto result = parse_autohotkey_file(c.script, "s");
        ASSERT_TRUE(result.ok()) << c.name << ": " << result.error();
        EXPECT_EQ(result->categories, c.map) << c.name;
    }
}

TEST(AutoHotkeyImport, RefusesAnUnclosedContinuationSection) {
    const auto result = parse_autohotkey_file("::a::ok\n::b::\n(\nnever closed\n", "s");
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().find("begins on line 3 has no closing"), std::string::npos) << result.error();
    EXPECT_NE(result.error().find("Nothing was imported."), std::string::npos);
}

}  // namespace
}  // namespace brevix
