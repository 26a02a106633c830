/*
 * Moves shortcuts between the edit form and the snippet map. A clicked row fills the form and is
 * remembered as the selection; adding or deleting then changes the map, saves it, redraws the
 * list, registers the abbreviations again and empties the form, in that order. A failed save ends
 * the sequence early, so what was typed stays in the form.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include "app/brevix_app.h"
#include "ui/snippet_form.h"

namespace brevix {

void BrevixApp::_insert_variable(const QString& variable) {
    // At the insertion cursor; a selection is left in the text, not replaced.
    QTextCursor cursor = val_entry->textCursor();
    cursor.clearSelection();
    cursor.insertText(variable);
    // textCursor() returns a copy, so the box keeps its old selection until the changed cursor is
    // set back.
    val_entry->setTextCursor(cursor);
    val_entry->setFocus();
}

void BrevixApp::_select_row(const QString& shortcut, const QString& expansion) {
    selected_key = shortcut;
    selected_category = current_category;
    // Runs after the selection is recorded, because the rebuild highlights the row that matches
    // it.
    _refresh_list();
    key_entry->setText(shortcut);
    val_entry->setPlainText(expansion);
    delete_btn->setEnabled(true);
    add_btn->setText(QStringLiteral("Update"));
    form_title->setText(QStringLiteral("EDIT SHORTCUT"));
}

void BrevixApp::_clear_form() {
    key_entry->clear();
    val_entry->clear();
    selected_key.clear();
    selected_category.clear();
    delete_btn->setEnabled(false);
    add_btn->setText(QStringLiteral("Add Shortcut"));
    form_title->setText(QStringLiteral("ADD SHORTCUT"));
}

void BrevixApp::add_snippet() {
    const SnippetInput input = read_snippet_input(key_entry->text(), box_text(*val_entry));
    if (const std::optional<QString> problem = snippet_input_problem(input)) {
        dialogs().warning(this, QStringLiteral("Brevix"), *problem);
        return;
    }
    // Asked before the subscript below, which creates a missing category.
    const bool new_category = !snippets.contains(current_category);
    snippets[current_category].insert_or_assign(input.shortcut, input.text);
    if (!_save()) return;
    // A category the map lacked gets its button now rather than at some later rebuild.
    if (new_category) _refresh_categories();
    _refresh_list();
    _restart_listener();
    _clear_form();
}

void BrevixApp::delete_selected() {
    if (selected_key.isEmpty()) return;
    // add_category() changes the view without clearing the form, so the selected row may belong to
    // another category than the one shown.
    const QString category_name = selected_category.isEmpty() ? current_category : selected_category;
    Category* category = snippets.find(category_name);
    if (category && category->erase(selected_key)) {
        if (!_save()) return;
        _refresh_list();
        _restart_listener();
    }
    _clear_form();
}

}  // namespace brevix
