/*
 * Checks how settings text is read and written. Each row of the first test goes through
 * parse_settings and is judged on both results, the settings and the warning, so a line that
 * cannot be read has to leave its default in place and be named. The other direction,
 * settings_text and back, closes that test, and the second one takes save_settings and
 * load_settings through a real file in a temporary folder.
 */
#include "store/settings_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace brevix {
namespace {

TEST(SettingsFile, ReadsEachSettingAndKeepsTheDefaultOfALineItCannotRead) {
    struct Case {
        QString text;
        Settings expected;
        QString warning_part;  // empty: no warning
    };
    Settings custom;
    custom.picker_chord = QStringLiteral("Ctrl+Shift+F2");
    custom.undo = false;
    // The second row names three ending keys and three of the four flags are on; the key its line
    // leaves out comes out false.
    custom.ending_keys = {true, false, true, true};
    Settings one_off;
    one_off.switched_off = {QStringLiteral("Mail")};
    const Case cases[] = {
        {QString(), Settings{}, {}},
        {QStringLiteral(
             "# mine\npicker = shift+ctrl+f2\nundo = off\nending keys = space, enter, punctuation\n"),
         custom,
         {}},
        {QStringLiteral("picker = ctrl+alt+space\nundo = maybe\n"), Settings{},
         QStringLiteral("line 2 (\"undo = maybe\")")},
        // A chord needs Ctrl, Alt or Meta; nothing but keys Brevix can grab.
        {QStringLiteral("picker = shift+a\npicker = ctrl+ctrl+a\ncolour = red\n"), Settings{},
         QStringLiteral("line 1 (\"picker = shift+a\"), and its default is used; 2 more line(s)")},
        {QStringLiteral("ending keys = \nending keys = space, comma\n"), Settings{},
         QStringLiteral("line 1")},
        // A category's name stands in quotes; the same one twice is one; an unquoted one is not read.
        {QStringLiteral(
             "switched off = \"Mail\"  # old mail\nswitched off = \"Mail\"\nswitched off = Mail\n"),
         one_off, QStringLiteral("line 3")},
        {QStringLiteral("switched off = \"\"\n"), Settings{}, QStringLiteral("line 1")},
        // Only a whole path names a data file.
        {QStringLiteral("data file = \"shortcuts.json\"\n"), Settings{}, QStringLiteral("line 1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const ParsedSettings parsed = parse_settings(c.text);
        EXPECT_TRUE(parsed.settings == c.expected) << parsed.settings.picker_chord.toStdString();
        // An empty part is contained in every string, so a row that expects no warning has to test
        // for emptiness instead.
        if (c.warning_part.isEmpty()) {
            EXPECT_TRUE(parsed.warning.isEmpty()) << parsed.warning.toStdString();
        } else {
            EXPECT_TRUE(parsed.warning.contains(c.warning_part)) << parsed.warning.toStdString();
        }
    }
    // Names that hold a comment's sign and quotes come back whole.
    custom.switched_off = {QStringLiteral("Work # old"), QStringLiteral("Caf\u00e9 \"quoted\"")};
    // The rows above hold their own copy of custom, so changing it here does not alter them. The #
    // in this path would start a comment if it stood outside quotes.
    custom.data_file = QStringLiteral("/home/ann/Sync #2/brevix.json");
    EXPECT_TRUE(parse_settings(settings_text(custom)).settings == custom) << "what is written reads back";
}

TEST(SettingsFile, LivesBesideTheDataFileAndAMissingOneMeansTheDefaults) {
    QTemporaryDir dir;
    const QString path = settings_path_for(dir.filePath(QStringLiteral("data.json")));
    EXPECT_EQ(path, dir.filePath(QStringLiteral(".brevix_settings")));
    // Nothing has been written to this path yet, and that must not count as a problem: defaults
    // and no warning.
    const ParsedSettings missing = load_settings(path);
    EXPECT_TRUE(missing.settings == Settings{});
    EXPECT_TRUE(missing.warning.isEmpty());
    Settings changed;
    changed.undo = false;
    ASSERT_TRUE(save_settings(changed, path).ok());
    EXPECT_TRUE(load_settings(path).settings == changed);
    // The mask keeps the read bits of group and others, so one of them being set fails the test.
    EXPECT_TRUE((QFile::permissions(path) & (QFile::ReadOther | QFile::ReadGroup)) == 0) << "private";
}

}  // namespace
}  // namespace brevix
