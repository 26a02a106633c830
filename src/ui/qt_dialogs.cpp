/*
 * Puts the questions of the Dialogs interface to the user through Qt windows. Each method runs its
 * dialog to the end and returns the answer as a plain value, so callers handle no widgets. A
 * cancelled dialog gives an empty optional or an empty string, question gives false and choose
 * gives the first choice. The class has no fields, so one call leaves nothing behind for the next.
 * Callers obtain it from make_qt_dialogs as a Dialogs pointer.
 */
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include "ui/dialogs.h"
#include "ui/fill_in_form.h"
#include "ui/import_preview_dialog.h"

namespace brevix {

namespace {

class QtDialogs final : public Dialogs {
public:
    void warning(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox::warning(parent, title, text);
    }
    void information(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox::information(parent, title, text);
    }
    void error(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox::critical(parent, title, text);
    }
    // Escape counts as No here, so leaving the box unanswered gives false.
    bool question(QWidget* parent, const QString& title, const QString& text) override {
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    }
    // Returns the position in `choices` of the button clicked. The first choice is both the
    // default and the escape button, so Enter, Escape and closing the box all give 0; callers
    // should put there the choice that suits a user who gives no answer.
    int choose(QWidget* parent, const QString& title, const QString& text,
               const QStringList& choices) override {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
        QList<QAbstractButton*> buttons;
        // All buttons share one role and the platform may arrange them in its own order, so
        // `buttons` records which position each one stands for.
        for (const QString& choice : choices) buttons << box.addButton(choice, QMessageBox::AcceptRole);
        if (!buttons.isEmpty()) {
            box.setDefaultButton(static_cast<QPushButton*>(buttons.first()));
            box.setEscapeButton(buttons.first());
        }
        box.exec();
        const qsizetype chosen = buttons.indexOf(box.clickedButton());
        // With an empty `choices` Qt adds an OK button of its own, which is not in the list, so
        // the index is -1 and 0 is returned.
        return chosen < 0 ? 0 : static_cast<int>(chosen);
    }
    std::optional<QString> get_text(QWidget* parent, const QString& title, const QString& prompt,
                                    const QString& initial) override {
        bool ok = false;
        const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, initial, &ok);
        // The flag tells Cancel from an accepted empty field: the first gives no value, the second
        // an empty string.
        if (!ok) return std::nullopt;
        return text;
    }
    QString open_file(QWidget* parent, const QString& title, const QString& filter) override {
        return QFileDialog::getOpenFileName(parent, title, QString(), filter);
    }
    QString open_file_or_folder(QWidget* parent, const QString& title, const QString& filter,
                                const QString& folder_entry) override {
        // The platform's own dialogs pick either files or folders, never both.
        QFileDialog dialog(parent, title, QString(), filter + QStringLiteral(";;") + folder_entry);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        // The folder entry is offered as one more file type. Picking it switches the dialog to
        // choosing folders and hides the files; picking another type switches back. The dialog
        // starts on the first type in `filter`, which matches the ExistingFile mode set above.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, folder_entry](const QString& chosen) {
                             const bool folder = chosen == folder_entry;
                             dialog.setFileMode(folder ? QFileDialog::Directory : QFileDialog::ExistingFile);
                             dialog.setOption(QFileDialog::ShowDirsOnly, folder);
                         });
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().constFirst();
    }
    QString save_file(QWidget* parent, const QString& title, const QString& filter,
                      const QString& initial_name, const QString& default_suffix) override {
        QFileDialog dialog(parent, title, QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(default_suffix);
        // With more than one kind of file, a name typed without an extension gets the chosen filter's.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& chosen) {
            // Takes the first extension the filter names: "Text (*.txt *.md)" gives "txt". A
            // filter such as "All files (*)" has none, so the suffix set before stays.
            static const QRegularExpression kFirstSuffix(QStringLiteral("\\*\\.(\\w+)"));
            if (const auto match = kFirstSuffix.match(chosen); match.hasMatch())
                dialog.setDefaultSuffix(match.captured(1));
        });
        dialog.selectFile(initial_name);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().constFirst();
    }
    // No value means the import was cancelled; an accepted import without clashes gives an empty
    // vector. The choices run parallel to preview.clashes.
    std::optional<std::vector<ClashChoice>> preview_import(QWidget* parent,
                                                           const ImportPreview& preview) override {
        ImportPreviewDialog dialog(preview, parent);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.choices();
    }
    std::optional<SettingsChoice> edit_settings(QWidget* parent, const SettingsChoice& current) override {
        SettingsDialog dialog(current, parent);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.choice();
    }
    std::optional<QStringList> fill_in(QWidget* parent, const QStringList& labels,
                                       const QString& shortcut) override {
        FillInForm form(labels, shortcut, parent);
        // Shown, raised and activated before exec, to bring the form to the front and ask for the
        // keyboard when another window has it.
        form.show();
        form.raise();
        form.activateWindow();
        if (form.exec() != QDialog::Accepted) return std::nullopt;
        return form.values();
    }
};

}  // namespace

// Every call makes a new object, which the caller owns.
std::unique_ptr<Dialogs> make_qt_dialogs() {
    return std::make_unique<QtDialogs>();
}

}  // namespace brevix
