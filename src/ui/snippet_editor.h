#pragma once
#include <QFrame>
#include <QList>
#include <QString>

#include "store/category_map.h"
#include "ui/snippet_form.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace brevix {

class Selection;
class SnippetStore;

// The editor form at the bottom of the window: the shortcut and its text, the variable buttons, Add or
// Update, Delete, Clear and the count of expansions. It follows the selection (a row loaded: edit mode
// with its texts; cleared: empty add mode) and the store's count, and reports what the user asks for. Tab
// walks Shortcut, Expands to, Add/Update, Delete, Clear, then the variable buttons; Ctrl+Enter submits,
// Escape clears, Ctrl+Tab types a tab into the text.
class SnippetEditor final : public QFrame {
    Q_OBJECT
public:
    SnippetEditor(const SnippetStore& store, const Selection& selection, QWidget* parent);

    // What the fields hold, as the editor stores it.
    SnippetInput input() const;
    // Inserts at the text box's cursor (a selection stays, nothing is replaced) and focuses the box.
    void insert_variable(const QString& variable);
    // The text box's context menu: the usual editing entries and "Insert Variable" with every variable.
    QMenu* text_box_menu();
    void show_count(ExpansionCount count);

    QLabel* form_title() const { return form_title_; }
    QLineEdit* key_entry() const { return key_entry_; }
    QPlainTextEdit* val_entry() const { return val_entry_; }
    QPushButton* add_btn() const { return add_btn_; }
    QPushButton* delete_btn() const { return delete_btn_; }
    QPushButton* clear_btn() const { return clear_btn_; }
    QLabel* use_count_lbl() const { return use_count_lbl_; }
    const QList<QPushButton*>& variable_buttons() const { return variable_buttons_; }

signals:
    void submit_requested();
    void delete_requested();
    void clear_requested();
    void variable_chosen(const QString& variable);

private:
    void fill(const QString& shortcut, const QString& text);
    void clear_fields();
    void show_add_mode();
    void show_edit_mode();

    QLabel* form_title_;
    QLineEdit* key_entry_;
    QPlainTextEdit* val_entry_;
    QPushButton* add_btn_;
    QPushButton* delete_btn_;
    QPushButton* clear_btn_;
    QLabel* use_count_lbl_;
    QList<QPushButton*> variable_buttons_;
};

QString count_label_text(ExpansionCount count);

}  // namespace brevix
