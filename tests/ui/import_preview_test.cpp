/*
 * Checks an import from comparing two maps to the user's decisions. make_import_preview() sorts
 * out the clashes between current and incoming shortcuts, the dialog collects one ClashChoice per
 * clash, and resolve_import() applies such a list by position. The choices must therefore stay in
 * the order of preview.clashes.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTableWidget>

#include "map_fixtures.h"
#include "ui/import_preview.h"
#include "ui/import_preview_dialog.h"

namespace brevix {
namespace {

using testing::map_of;

// Shortcut names are kept unique over all categories and over both maps. For General's "a", a2 is
// taken by the current map and a3 by the import, so it becomes a4; Work's "a" then gets a5,
// because a4 has just been given out.
TEST(ImportPreview, KeepBothGivesEveryKeptShortcutANameNoCategoryHolds) {
    const CategoryMap current =
        map_of({{"General", {{"a", "mine"}, {"a2", "taken"}}}, {"Work", {{"a", "work"}}}});
    ImportPreview preview =
        make_import_preview(current, map_of({{"General", {{"a", "theirs"}, {"a3", "new"}}},
                                             {"Work", {{"a", "their work"}}},
                                             {"Home", {{"h", "home"}}}}));
    // The two clashes are "a" in General and "a" in Work; a3 and h are new, and Home is the one
    // new category.
    ASSERT_EQ(preview.clashes.size(), 2u);
    EXPECT_EQ(preview.new_categories, 1u);
    const CategoryMap merged =
        resolve_import(current, preview, {ClashChoice::kKeepBoth, ClashChoice::kKeepBoth});
    // The result holds only what the import brings in: the current "mine", "taken" and "work" are
    // not in it.
    EXPECT_TRUE(merged == map_of({{"General", {{"a4", "theirs"}, {"a3", "new"}}},
                                  {"Work", {{"a5", "their work"}}},
                                  {"Home", {{"h", "home"}}}}));
    // With no choices both clashing entries drop out, yet Work stays as an empty category.
    EXPECT_TRUE(resolve_import(current, preview, {}) ==
                map_of({{"General", {{"a3", "new"}}}, {"Work", {}}, {"Home", {{"h", "home"}}}}))
        << "a missing choice keeps mine";
}

TEST(ImportPreviewDialog, StartsWithKeepMineAndReturnsWhatIsChosen) {
    ImportPreview preview = make_import_preview(map_of({{"General", {{"a", "x"}, {"b", "y"}}}}),
                                                map_of({{"General", {{"a", "1"}, {"b", "2"}, {"c", "3"}}}}));
    preview.source = QStringLiteral("/tmp/base.yml");
    preview.kind_name = QStringLiteral("espanso match files");
    preview.not_carried_over = {
        {QStringLiteral("base"), QStringLiteral(":shell"), QStringLiteral("It runs a script.")}};
    ImportPreviewDialog dialog(preview);

    ASSERT_NE(dialog.clash_table(), nullptr);
    EXPECT_EQ(dialog.clash_table()->rowCount(), 2);
    EXPECT_EQ(dialog.choices(), (std::vector<ClashChoice>{ClashChoice::kKeepMine, ClashChoice::kKeepMine}));
    // Index 2 is Keep both; row 0 must keep its own choice.
    dialog.choice_box(1)->setCurrentIndex(2);
    EXPECT_EQ(dialog.choices(), (std::vector<ClashChoice>{ClashChoice::kKeepMine, ClashChoice::kKeepBoth}));
    // The button acts on all rows, overriding the one just set by hand.
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Take theirs")) button->click();
    }
    EXPECT_EQ(dialog.choices(),
              (std::vector<ClashChoice>{ClashChoice::kTakeTheirs, ClashChoice::kTakeTheirs}));

    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    // Clicking Import closes the dialog as accepted, so the result can be read without running
    // exec().
    for (QAbstractButton* button : buttons->buttons()) {
        if (button->text() == QStringLiteral("Import")) button->click();
    }
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Rows past kRowsWithBoxes get no combo box and show their choice as text in column 4. Choices
// must not depend on the boxes, or those rows would be left out of choose_all().
TEST(ImportPreviewDialog, ManyClashesAreChosenForAllAtOnce) {
    CategoryMap mine;
    CategoryMap theirs;
    // Five more than the limit, so the last row is surely one without a box.
    const int clashes = ImportPreviewDialog::kRowsWithBoxes + 5;
    for (int i = 0; i < clashes; ++i) {
        mine[QStringLiteral("General")].insert_or_assign(QString::number(i), QStringLiteral("mine"));
        theirs[QStringLiteral("General")].insert_or_assign(QString::number(i), QStringLiteral("theirs"));
    }
    ImportPreviewDialog dialog(make_import_preview(mine, theirs));
    EXPECT_EQ(dialog.choice_box(clashes - 1), nullptr);
    dialog.choose_all(ClashChoice::kKeepBoth);
    EXPECT_EQ(dialog.choices(),
              std::vector<ClashChoice>(static_cast<std::size_t>(clashes), ClashChoice::kKeepBoth));
    EXPECT_EQ(dialog.clash_table()->item(clashes - 1, 4)->text(), QStringLiteral("Keep both"));
}

}  // namespace
}  // namespace brevix
