/*
 * Stands in for real dialogs without opening a window. Each call first appends a Shown record, so
 * the order of boxes can be checked even when nothing was scripted. Calls that need an answer then
 * take the front entry of their queue, or fall back to a refusal, a cancel or the first choice
 * when the queue is empty. What a dialog was offered is kept in the last_ members, each
 * overwritten by the next call that sets it.
 */
#include "scripted_dialogs.h"

namespace brevix::testing {

void ScriptedDialogs::warning(QWidget*, const QString& title, const QString& text) {
    shown.push_back({QStringLiteral("warning"), title, text});
}
void ScriptedDialogs::information(QWidget*, const QString& title, const QString& text) {
    shown.push_back({QStringLiteral("information"), title, text});
}
void ScriptedDialogs::error(QWidget*, const QString& title, const QString& text) {
    shown.push_back({QStringLiteral("error"), title, text});
}
bool ScriptedDialogs::question(QWidget*, const QString& title, const QString& text) {
    shown.push_back({QStringLiteral("question"), title, text});
    // An empty queue must be caught before front(), which is undefined on an empty deque.
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}
int ScriptedDialogs::choose(QWidget*, const QString& title, const QString& text, const QStringList& offered) {
    shown.push_back({QStringLiteral("choice"), title, text});
    last_choices = offered;
    if (choices.empty()) return 0;
    // The index is returned as scripted and not compared with the number of buttons offered.
    const int choice = choices.front();
    choices.pop_front();
    return choice;
}
std::optional<QString> ScriptedDialogs::get_text(QWidget*, const QString& title, const QString& prompt,
                                                 const QString&) {
    shown.push_back({QStringLiteral("text"), title, prompt});
    if (texts.empty()) return std::nullopt;
    // A scripted nullopt is a cancel and still uses up its entry; a scripted empty string is a
    // real, empty answer. With {nullopt, "x"} the first call is cancelled and the second returns
    // "x".
    const bool cancelled = !texts.front().has_value();
    const QString text = texts.front().value_or(QString());
    texts.pop_front();
    if (cancelled) return std::nullopt;
    return text;
}
QString ScriptedDialogs::open_file(QWidget*, const QString& title, const QString& filter) {
    shown.push_back({QStringLiteral("open"), title, {}});
    last_filter = filter;
    // Opening and saving draw from the same paths queue, so a test scripts them in the order the
    // dialogs will appear. An empty path means cancelled.
    if (paths.empty()) return {};
    QString path = paths.front();
    paths.pop_front();
    return path;
}
QString ScriptedDialogs::save_file(QWidget*, const QString& title, const QString& filter,
                                   const QString& initial_name, const QString& default_suffix) {
    shown.push_back({QStringLiteral("save"), title, {}});
    last_filter = filter;
    last_initial_name = initial_name;
    last_default_suffix = default_suffix;
    if (paths.empty()) return {};
    QString path = paths.front();
    paths.pop_front();
    return path;
}

std::optional<std::vector<ClashChoice>> ScriptedDialogs::preview_import(QWidget*,
                                                                        const ImportPreview& preview) {
    shown.push_back({QStringLiteral("preview"), preview.source, import_preview_summary(preview)});
    last_preview = preview;
    if (previews.empty()) return std::nullopt;
    // The entry may itself be nullopt, which cancels this one preview and leaves later answers in
    // place.
    auto answer = previews.front();
    previews.pop_front();
    return answer;
}

std::optional<SettingsChoice> ScriptedDialogs::edit_settings(QWidget*, const SettingsChoice& current) {
    shown.push_back({QStringLiteral("settings"), QStringLiteral("Brevix Settings"), QString()});
    last_settings = current;
    // Taken apart rather than copied whole: GCC 12 warns falsely about copying the optional.
    if (settings_answers.empty() || !settings_answers.front()) {
        // Reached for an empty queue or a scripted cancel; only the cancel has an entry to remove,
        // and leaving it there would cancel every later call too.
        if (!settings_answers.empty()) settings_answers.pop_front();
        return std::nullopt;
    }
    const SettingsChoice answer = *settings_answers.front();
    settings_answers.pop_front();
    return answer;
}

std::optional<QStringList> ScriptedDialogs::fill_in(QWidget*, const QStringList& labels,
                                                    const QString& shortcut) {
    // The labels are joined with line feeds to fit the single text of a record;
    // last_fill_in_labels keeps them as a list.
    shown.push_back({QStringLiteral("fill in"), shortcut, labels.join(u'\n')});
    last_fill_in_labels = labels;
    if (fill_in_answers.empty() || !fill_in_answers.front()) {
        if (!fill_in_answers.empty()) fill_in_answers.pop_front();
        return std::nullopt;
    }
    const QStringList answer = *fill_in_answers.front();
    fill_in_answers.pop_front();
    return answer;
}

}  // namespace brevix::testing
