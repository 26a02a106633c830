#pragma once
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

#include "ui/dialogs.h"

namespace brevix::testing {

// Records every box shown and answers from scripts; an unscripted question answers no, an
// unscripted input or file dialog is cancelled.
class ScriptedDialogs final : public Dialogs {
public:
    struct Shown {
        QString kind;  // "warning", "information", "error", "question", "choice", "text", "open", "save",
                       // "preview" (its text the summary), "settings", "fill in" (its title the
                       // shortcut, its text the labels)
        QString title;
        QString text;
        bool operator==(const Shown&) const = default;
    };

    std::deque<bool> answers;
    // Indexes for choose(); an unscripted choice takes the first.
    std::deque<int> choices;
    // The buttons of the last choice offered.
    QStringList last_choices;
    std::deque<std::optional<QString>> texts;
    std::deque<QString> paths;
    std::vector<Shown> shown;
    // Settings of the last file dialog.
    QString last_filter;
    QString last_initial_name;
    QString last_default_suffix;
    // Answers for preview_import(): the choices of one accepted preview, or nothing for Cancel. An
    // unscripted preview is cancelled. The last preview shown is kept whole.
    std::deque<std::optional<std::vector<ClashChoice>>> previews;
    std::optional<ImportPreview> last_preview;
    // Answers for edit_settings() and fill_in(), in order; unscripted ones are cancelled. What each was
    // shown is kept.
    std::deque<std::optional<SettingsChoice>> settings_answers;
    std::optional<SettingsChoice> last_settings;
    std::deque<std::optional<QStringList>> fill_in_answers;
    QStringList last_fill_in_labels;

    void warning(QWidget*, const QString& title, const QString& text) override;
    void information(QWidget*, const QString& title, const QString& text) override;
    void error(QWidget*, const QString& title, const QString& text) override;
    bool question(QWidget*, const QString& title, const QString& text) override;
    int choose(QWidget*, const QString& title, const QString& text, const QStringList& choices) override;
    std::optional<QString> get_text(QWidget*, const QString& title, const QString& prompt,
                                    const QString& initial) override;
    QString open_file(QWidget*, const QString& title, const QString& filter) override;
    QString save_file(QWidget*, const QString& title, const QString& filter, const QString& initial_name,
                      const QString& default_suffix) override;
    std::optional<std::vector<ClashChoice>> preview_import(QWidget*, const ImportPreview& preview) override;
    std::optional<SettingsChoice> edit_settings(QWidget*, const SettingsChoice& current) override;
    std::optional<QStringList> fill_in(QWidget*, const QStringList& labels, const QString& shortcut) override;
};

}  // namespace brevix::testing
