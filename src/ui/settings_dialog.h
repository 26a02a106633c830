#pragma once
#include <QDialog>

#include "store/settings_file.h"

class QCheckBox;
class QKeySequenceEdit;
class QLineEdit;

namespace brevix {

// What the settings dialog edits: the settings file's contents, and whether Brevix starts at sign-in
// (kept where the desktop keeps it, not in the file).
struct SettingsChoice {
    Settings settings;
    bool start_at_sign_in = false;
    // The data file Brevix opens: the one open now, or the one chosen for the next start.
    QString data_file;
};

// A small dialog in the window's look, from the toolbar or the tray menu.
class SettingsDialog final : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(const SettingsChoice& current, QWidget* parent = nullptr);

    // What the dialog shows now; a chord that cannot be used keeps the one it had.
    SettingsChoice choice() const;

    QKeySequenceEdit* chord_edit() const { return chord_; }
    QCheckBox* undo_box() const { return undo_; }
    QCheckBox* sign_in_box() const { return sign_in_; }
    QCheckBox* ending_box(int which) const { return ending_[which]; }
    QLineEdit* data_file_edit() const { return data_file_; }

private:
    SettingsChoice initial_;
    QKeySequenceEdit* chord_ = nullptr;
    QCheckBox* undo_ = nullptr;
    QCheckBox* sign_in_ = nullptr;
    QCheckBox* ending_[4] = {};
    QLineEdit* data_file_ = nullptr;
};

}  // namespace brevix
