#include <QTemporaryDir>

#include "import/foreign_import.h"
#include "import_fixtures.h"

namespace brevix {
namespace {

using testing::expect_named;
using testing::fixture;
using testing::map_of;

// fixtures/autokey is an AutoKey data folder as AutoKey's documentation describes it: one folder per
// top-level folder of the program ("My Phrases", "Sample Scripts"), each phrase a name.txt with its
// settings in .name.json beside it (`abbreviation.abbreviations`, older files a single
// `abbreviation.abbreviation`; `immediate` for no ending key), phrase macros <cursor> and
// <date format=...>, a phrase with only a hotkey, a subfolder, and a Python script with its .json.
TEST(AutoKeyImport, TakesPhrasesWithTheirFolderAsCategoryAndNamesScripts) {
    const auto result = read_foreign_import(fixture("autokey"));
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->kind, ImportKind::AutoKey);
    EXPECT_EQ(
        result->categories,
        map_of({{"My Phrases",
                 {{"btw", "by the way"}, {"btw2", "by the way"}, {"dear", "Dear ,\n\nToday is (day)."}}},
                {"My Phrases/Addresses", {{"home", "12 Main St\nSpringfield"}}}}));
    expect_named(*result, false,
                 {{"menu", "no abbreviation"}, {"sent", "\"%d/%m/%y\""}, {"hello", "script"}});
    expect_named(*result, true, {{"dear", "cursor"}, {"dear", "without an ending key"}});
}

TEST(AutoKeyImport, RefusesBrokenSettingsNamingTheFile) {
    QTemporaryDir dir;
    testing::write_all(dir.filePath("ok.txt"), "text");
    testing::write_all(dir.filePath(".ok.json"), R"({"abbreviation": {"abbreviations": ["ok"]}})");
    testing::write_all(dir.filePath("bad.txt"), "text");
    testing::write_all(dir.filePath(".bad.json"), "{\"abbreviation\": ");
    const auto result = read_autokey_folder(dir.path());
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().find("In \".bad.json\": The file is not valid JSON at line 1"),
              std::string::npos)
        << result.error();
}

}  // namespace
}  // namespace brevix
