#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "ui/import_preview.h"
#include "ui/settings_dialog.h"

class QWidget;

namespace brevix {

// Every modal box and file dialog the window shows goes through here, so tests can script the answers.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
    // True for yes.
    virtual bool question(QWidget* parent, const QString& title, const QString& text) = 0;
    // A box with one button per choice; the index of the one pressed. Closing the box picks the first,
    // so the first should be the choice that risks nothing.
    virtual int choose(QWidget* parent, const QString& title, const QString& text,
                       const QStringList& choices) = 0;
    // Nothing when cancelled.
    virtual std::optional<QString> get_text(QWidget* parent, const QString& title, const QString& prompt,
                                            const QString& initial = {}) = 0;
    // An empty path when cancelled.
    virtual QString open_file(QWidget* parent, const QString& title, const QString& filter) = 0;
    // The open-file dialog with one more entry in its filter, `folder_entry`, which picks a folder
    // instead; a file or a folder, or an empty path when cancelled.
    virtual QString open_file_or_folder(QWidget* parent, const QString& title, const QString& filter,
                                        const QString& folder_entry) {
        (void)folder_entry;
        return open_file(parent, title, filter);
    }
    virtual QString save_file(QWidget* parent, const QString& title, const QString& filter,
                              const QString& initial_name, const QString& default_suffix) = 0;
    // The preview of an import from another expander: a choice for each of `preview.clashes`, in
    // order, when the user accepts; nothing when cancelled.
    virtual std::optional<std::vector<ClashChoice>> preview_import(QWidget* parent,
                                                                   const ImportPreview& preview) = 0;
    // The settings dialog; what the user chose, or nothing when cancelled.
    virtual std::optional<SettingsChoice> edit_settings(QWidget* parent, const SettingsChoice& current) = 0;
    // The form of a text with fields, for `shortcut`: one value per label, in order, or nothing when
    // the user pressed Escape.
    virtual std::optional<QStringList> fill_in(QWidget* parent, const QStringList& labels,
                                               const QString& shortcut) = 0;
};

std::unique_ptr<Dialogs> make_qt_dialogs();

}  // namespace brevix
