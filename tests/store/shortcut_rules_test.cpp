/*
 * Checks which shortcuts can be typed and which category supplies the text when several hold the
 * same shortcut. Raw shortcuts go straight to shortcut_flaw, while form input passes
 * normalized_shortcut first, which leaves white space inside a shortcut as the one flaw still
 * possible. The last test saves, loads and exports flawed shortcuts to show that storage does not
 * apply these rules.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "map_fixtures.h"
#include "qt_print.h"
#include "store/backup_file.h"
#include "store/data_file.h"
#include "store/shortcut_rules.h"

namespace brevix {
namespace {

TEST(ShortcutRule, NamesWhatKeepsAShortcutFromBeingTyped) {
    struct Case {
        const char* shortcut;
        ShortcutFlaw flaw;
    };
    const Case cases[] = {
        {"addr", ShortcutFlaw::kNone},
        {"e.g.", ShortcutFlaw::kNone},
        {"caf\u00e9", ShortcutFlaw::kNone},
        {"", ShortcutFlaw::kEmpty},
        {"my addr", ShortcutFlaw::kWhiteSpace},
        {"a\tb", ShortcutFlaw::kWhiteSpace},
        {"no\u00a0break", ShortcutFlaw::kWhiteSpace},
        {" addr", ShortcutFlaw::kWhiteSpace},
        // White space is named first: it is what Update's lower-casing cannot mend.
        {"My Addr", ShortcutFlaw::kWhiteSpace},
        {"ADDR", ShortcutFlaw::kCapitals},
        {"\u00c4rger", ShortcutFlaw::kCapitals},
    };
    for (const Case& c : cases) {
        const QString shortcut = QString::fromUtf8(c.shortcut);
        EXPECT_EQ(shortcut_flaw(shortcut), c.flaw) << c.shortcut;
        // The yes-or-no form has to agree with the flaw on each row: true for kNone and false for
        // the rest.
        EXPECT_EQ(typable_shortcut(shortcut), c.flaw == ShortcutFlaw::kNone) << c.shortcut;
    }
}

TEST(ShortcutRule, WhatTheFormStoresIsTypableOrRefusedAsWhiteSpace) {
    const char* typed[] = {"  AdDr  ", "\u00c9T\u00c9", "a b", "a\tb", "\tx\t", "Stra\u00dfe", "\u0130z"};
    for (const char* t : typed) {
        const ShortcutFlaw flaw = shortcut_flaw(normalized_shortcut(QString::fromUtf8(t)));
        EXPECT_TRUE(flaw == ShortcutFlaw::kNone || flaw == ShortcutFlaw::kWhiteSpace) << t;
    }
    EXPECT_EQ(normalized_shortcut(QStringLiteral("  AdDr  ")), QStringLiteral("addr"));
}

TEST(ShortcutRule, OfTheCategoriesHoldingAShortcutTheFirstWins) {
    // The order written here decides, not the alphabet: "fax" is in Work and Home, and Work wins
    // although Home sorts first.
    const CategoryMap map = testing::map_of({{"General", {{"addr", "1"}, {"sig", "2"}}},
                                             {"Work", {{"addr", "3"}, {"fax", "4"}}},
                                             {"Home", {{"addr", "5"}, {"fax", "6"}, {"sig", "7"}}}});
    struct Case {
        const char* category;
        const char* shortcut;
        // Empty when no category in front holds the shortcut. For a category that is not in the
        // map, the first holder wins, so Missing with "fax" gives Work.
        const char* winner;
    };
    const Case cases[] = {
        {"General", "addr", ""}, {"Work", "addr", "General"}, {"Home", "addr", "General"},
        {"Work", "fax", ""},     {"Home", "fax", "Work"},     {"Home", "sig", "General"},
        {"General", "sig", ""},  {"Missing", "fax", "Work"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(winning_category(map, c.category, c.shortcut), QString::fromUtf8(c.winner))
            << c.category << " " << c.shortcut;
    }
}

// Files keep what they hold: the rule marks such shortcuts, it never drops them.
TEST(ShortcutRule, UntypableShortcutsStillLoadAndImport) {
    const CategoryMap map =
        testing::map_of({{"General", {{"a\tb", "tab"}, {"My Addr", "x"}, {"ADDR", "y"}}}});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.json"));
    ASSERT_TRUE(save_data(map, 0, path).ok());
    EXPECT_EQ(load_data(path).snippets, map);
    const ParsedBackup backup = parse_backup_file(backup_file_bytes(map));
    // An assertion, since the categories mean something only once the bytes were recognised as a
    // backup.
    ASSERT_EQ(backup.kind, ParsedBackup::Kind::Backup) << backup.error.toStdString();
    EXPECT_EQ(backup.categories, map);
}

}  // namespace
}  // namespace brevix
