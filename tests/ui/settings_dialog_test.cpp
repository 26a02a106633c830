/*
 * Sets the dialog's widgets directly and reads the result back through choice(), so no dialog is
 * shown and no event loop runs.
 */
#include "ui/settings_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeySequenceEdit>

namespace brevix {
namespace {

TEST(SettingsDialog, ShowsTheSettingsAndGivesBackWhatTheUserChose) {
    SettingsChoice current;
    current.start_at_sign_in = true;
    SettingsDialog dialog(current);
    EXPECT_EQ(dialog.chord_edit()->keySequence().toString(QKeySequence::PortableText),
              QStringLiteral("Ctrl+Alt+Space"));
    EXPECT_TRUE(dialog.sign_in_box()->isChecked());
    dialog.chord_edit()->setKeySequence(QKeySequence(QStringLiteral("Ctrl+Shift+F2")));
    dialog.undo_box()->setChecked(false);
    // The box at index 3 feeds ending_keys.punctuation, which the check below relies on.
    dialog.ending_box(3)->setChecked(true);
    const SettingsChoice chosen = dialog.choice();
    EXPECT_EQ(chosen.settings.picker_chord, QStringLiteral("Ctrl+Shift+F2"));
    EXPECT_FALSE(chosen.settings.undo);
    EXPECT_TRUE(chosen.settings.ending_keys.punctuation);
    EXPECT_TRUE(chosen.start_at_sign_in);
}

TEST(SettingsDialog, AChordWithoutCtrlAltOrMetaAndNoEndingKeyKeepWhatWasThere) {
    SettingsDialog dialog(SettingsChoice{});
    // Shift alone does not make a chord acceptable, so choice() answers with the chord from before
    // the edit. Clearing all four ending boxes falls back in the same way.
    dialog.chord_edit()->setKeySequence(QKeySequence(QStringLiteral("Shift+A")));
    for (int i = 0; i < 4; ++i) dialog.ending_box(i)->setChecked(false);
    const SettingsChoice chosen = dialog.choice();
    EXPECT_EQ(chosen.settings.picker_chord, Settings{}.picker_chord);
    EXPECT_TRUE(chosen.settings.ending_keys == EndingKeys{});
}

}  // namespace
}  // namespace brevix
