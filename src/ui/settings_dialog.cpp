/*
 * Shows the settings in a form and reads them back from it. The constructor fills the widgets from
 * the current values and keeps those values in initial_. Nothing is stored while the user edits:
 * choice() builds the answer from the widgets when asked, and acting on it is up to the caller. A
 * chord, path or set of ending keys that cannot be used falls back to its value in initial_,
 * without a message, while the other fields still take effect.
 */
#include "ui/settings_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/theme.h"

namespace brevix {

SettingsDialog::SettingsDialog(const SettingsChoice& current, QWidget* parent)
    : QDialog(parent), initial_(current) {
    setWindowTitle(QStringLiteral("Brevix Settings"));
    setObjectName(QStringLiteral("settings"));
    // A QKeySequenceEdit shows its text in a line edit inside it, hence the nested selector; the
    // line edit for the data file is not matched by it.
    setStyleSheet(
        QStringLiteral("QDialog#settings { background: %1; }"
                       "QLabel, QCheckBox { color: %2; font-family: '%3'; font-size: %4px; }"
                       "QKeySequenceEdit QLineEdit { background: %5; color: %6; border: 1px solid %7; "
                       "padding: 4px; }")
            .arg(theme::kPanel, theme::kSoft, theme::kTextFamily)
            .arg(theme::kFieldPx)
            .arg(theme::kInset, theme::kWhite, theme::kBorder));
    auto* form = new QFormLayout;
    // Portable text spells a chord the same way on every platform, such as "Ctrl+Space". choice()
    // must read it back in the same format.
    chord_ =
        new QKeySequenceEdit(QKeySequence(current.settings.picker_chord, QKeySequence::PortableText), this);
    chord_->setAccessibleName(QStringLiteral("Picker chord"));
    form->addRow(QStringLiteral("Open the picker with"), chord_);
    undo_ = new QCheckBox(QStringLiteral("Backspace right after an expansion takes it back"), this);
    undo_->setChecked(current.settings.undo);
    form->addRow(QString(), undo_);
    sign_in_ = new QCheckBox(QStringLiteral("Start Brevix when I sign in (hidden, expansion on)"), this);
    sign_in_->setChecked(current.start_at_sign_in);
    form->addRow(QString(), sign_in_);
    auto* keys = new QHBoxLayout;
    const EndingKeys& k = current.settings.ending_keys;
    // This order fixes the index in ending_: 0 Space, 1 Tab, 2 Enter, 3 Punctuation. choice() and
    // the callers of ending_box depend on it.
    const std::pair<const char*, bool> boxes[] = {
        {"Space", k.space}, {"Tab", k.tab}, {"Enter", k.enter}, {"Punctuation", k.punctuation}};
    for (int i = 0; i < 4; ++i) {
        ending_[i] = new QCheckBox(QString::fromLatin1(boxes[i].first), this);
        ending_[i]->setChecked(boxes[i].second);
        keys->addWidget(ending_[i]);
    }
    form->addRow(QStringLiteral("Keys that end a shortcut"), keys);
    auto* file_row = new QHBoxLayout;
    // Shown with the platform's separators, so on Windows "C:/data/b.json" appears as
    // "C:\data\b.json"; choice() turns them back.
    data_file_ = new QLineEdit(QDir::toNativeSeparators(current.data_file), this);
    data_file_->setAccessibleName(QStringLiteral("Data file"));
    data_file_->setMinimumWidth(280);
    file_row->addWidget(data_file_, 1);
    auto* choose = new QPushButton(QStringLiteral("Choose\u2026"), this);
    connect(choose, &QPushButton::clicked, this, [this] {
        // A save dialog also accepts a file that does not exist yet. It does not ask about
        // overwriting, since picking a file here just fills the field; Cancel gives an empty path
        // and leaves the field alone.
        const QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("Data File"), data_file_->text(), QStringLiteral("Brevix data (*.json)"),
            nullptr, QFileDialog::DontConfirmOverwrite);
        if (!path.isEmpty()) data_file_->setText(QDir::toNativeSeparators(path));
    });
    file_row->addWidget(choose);
    form->addRow(QStringLiteral("Keep the shortcuts in"), file_row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

SettingsChoice SettingsDialog::choice() const {
    // Starting from the old values means that a field refused below keeps what it had.
    SettingsChoice chosen = initial_;
    const QString chord = chord_->keySequence().toString(QKeySequence::PortableText);
    // Only a chord the settings file accepts; anything else keeps the one there was.
    const ParsedSettings checked = parse_settings(QStringLiteral("picker = ") + chord);
    // The chord was parsed as if it were a line of the settings file, and a warning means it was
    // refused. The parser's own form of the chord is stored, not the field's text.
    if (!chord.isEmpty() && checked.warning.isEmpty())
        chosen.settings.picker_chord = checked.settings.picker_chord;
    chosen.settings.undo = undo_->isChecked();
    chosen.start_at_sign_in = sign_in_->isChecked();
    // The boxes are read in the order they were filled: Space, Tab, Enter, Punctuation.
    EndingKeys keys{ending_[0]->isChecked(), ending_[1]->isChecked(), ending_[2]->isChecked(),
                    ending_[3]->isChecked()};
    // Only a whole path; anything else keeps the file there was.
    const QString path = QDir::fromNativeSeparators(data_file_->text().trimmed());
    // "/home/a/../b.json" is stored as "/home/b.json", while "b.json" is relative and leaves the
    // old file in place.
    if (!path.isEmpty() && QFileInfo(path).isAbsolute()) chosen.data_file = QDir::cleanPath(path);
    // Some key must end a shortcut, or nothing would ever expand.
    if (keys.space || keys.tab || keys.enter || keys.punctuation) chosen.settings.ending_keys = keys;
    return chosen;
}

}  // namespace brevix
