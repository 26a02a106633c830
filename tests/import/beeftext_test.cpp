#include "import/foreign_import.h"
#include "import_fixtures.h"

namespace brevix {
namespace {

using testing::expect_named;
using testing::fixture;
using testing::map_of;

// fixtures/beeftext/export.json has the shape of Beeftext's export as its documentation describes it:
// `combos` with `keyword`, `snippet` and the `group` they belong to, `groups` with their names; the
// variables #{dateTime:format} (Qt's date format), #{date} (the system's format), #{clipboard} and
// #{cursor}; a combo without a group.
TEST(BeeftextImport, TakesCombosIntoTheirGroupsWithDateFormatsMapped) {
    const auto result = read_foreign_import(fixture("beeftext/export.json"));
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->kind, ImportKind::Beeftext);
    EXPECT_EQ(result->categories,
              map_of({{"Everyday", {{"btw", "by the way"}, {"today", "Today is (day), (date)"}}},
                      {"Work", {{"sign", "Regards,\nAnn"}}},
                      {"Imported", {{"nogroup", "kept in Imported"}}}}));
    expect_named(*result, false,
                 {{"clip", "clipboard"}, {"sd", "system's date format"}, {"eu", "\"dd.MM.yy\""}});
    expect_named(*result, true, {{"sign", "cursor"}});
}

TEST(BeeftextImport, RefusesWhatIsNoExport) {
    struct Case {
        QByteArray json;
        const char* message;
    };
    const Case cases[] = {
        {R"({"combos": {}})", "no list of combos"},
        {R"({"combos": [{"keyword": "a", "snippet": "b"}, {"keyword": "c"}]})", "Combo 2 in the file"},
        {R"({"combos": [{"keyword": "a", "snippet": 3}]})", "Combo 1 in the file"},
        {R"({"combos": [)", "not valid JSON at line 1"},
    };
    for (const auto& c : cases) {
        const auto result = parse_beeftext_file(c.json);
        ASSERT_FALSE(result.ok()) << c.json.toStdString();
        EXPECT_NE(result.error().find(c.message), std::string::npos) << result.error();
    }
}

}  // namespace
}  // namespace brevix
