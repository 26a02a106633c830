/*
 * Builds the form where a shortcut is added or edited, and switches it between those two modes.
 * The form changes neither the store nor the selection: its buttons and keys emit requests, and
 * input() gives whoever handles them the current fields. The answer comes back through the
 * selection, whose row_selected fills the fields and enters edit mode and whose cleared empties
 * them and returns to add mode. The store is followed for the expansion count alone.
 */
#include "ui/snippet_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "store/snippet_store.h"
#include "ui/form_keys.h"
#include "ui/placement.h"
#include "ui/selection.h"
#include "ui/theme.h"
#include "ui/widget_makers.h"

namespace brevix {

namespace {

using namespace theme;

constexpr ButtonLook kVariableLook{kRaised, kMuted, kDim, kThinBorder, kBorder, kVariableRadius};
// A zero border width needs no border colour, hence the nullptr; the other looks give both.
constexpr ButtonLook kAddLook{kWhite, kHoverLight, kBlack, 0, nullptr, kFormButtonRadius};
constexpr ButtonLook kDeleteLook{kTransparent, kEdge, kSoft, kThinBorder, kBorder, kFormButtonRadius};
constexpr ButtonLook kClearLook{kTransparent, kEdge, kDim, kThinBorder, kEdge, kFormButtonRadius};

}  // namespace

QString count_label_text(ExpansionCount count) {
    // The number is put in without digit grouping, so 1234 reads "1234 total expansions".
    return QStringLiteral("%1 total expansions").arg(count);
}

SnippetEditor::SnippetEditor(const SnippetStore& store, const Selection& selection, QWidget* parent)
    : QFrame(parent) {
    style_frame(this, kPanel, kPanelRadius);
    // Fixed vertically, so spare height in the window goes to the form's neighbours and does not
    // stretch it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* form_col = column_layout(this);
    auto* form_top = bare_frame(this);
    auto* form_top_row = row_layout(form_top, kFormTopPad);
    // The form starts in add mode without a call to show_add_mode, so this title, the Add button's
    // text and the disabled Delete button set below must agree with that method.
    form_title_ = make_label(QStringLiteral("ADD SHORTCUT"), form_top, kMuted, kFormTitlePx, true);
    form_top_row->addWidget(form_title_);
    form_top_row->addStretch(1);
    form_top_row->addWidget(make_label(
        QStringLiteral("Variables: (date)  (date_short)  (time)  (time_24)  (day)  (month)  (year)"),
        form_top, kMuted, kHintPx));
    form_col->addWidget(form_top);

    auto* input_row = bare_frame(this);
    auto* input_layout = row_layout(input_row, kInputRowPad);
    auto* key_col = bare_frame(input_row);
    auto* key_layout = column_layout(key_col);
    auto* key_caption = make_label(QStringLiteral("Shortcut"), key_col, kSoft, kFieldCaptionPx);
    key_layout->addWidget(key_caption, 0, Qt::AlignLeft);
    key_entry_ = new QLineEdit(key_col);
    style_line_edit(key_entry_, kInset, kBorder, kFieldRadius, kFieldPx);
    key_entry_->setPlaceholderText(QStringLiteral("e.g.  addr"));
    key_entry_->setFixedSize(kKeyEntrySize);
    key_entry_->setAccessibleName(QStringLiteral("Shortcut"));
    key_layout->addSpacing(kFieldGapY);
    key_layout->addWidget(key_entry_);
    input_layout->addWidget(key_col, 0, Qt::AlignVCenter);
    auto* arrow = make_label(QStringLiteral("\u2192"), input_row, kMuted, kArrowPx);
    input_layout->addLayout(padded(arrow, {kArrowPadX, kArrowPadTop, kArrowPadX, 0}, Qt::AlignVCenter));

    auto* val_col = bare_frame(input_row);
    auto* val_layout = column_layout(val_col);
    auto* exp_header = bare_frame(val_col);
    auto* exp_row = row_layout(exp_header);
    exp_row->addWidget(make_label(QStringLiteral("Expands to"), exp_header, kSoft, kFieldCaptionPx));
    exp_row->addStretch(1);
    auto* var_row = bare_frame(exp_header);
    auto* var_layout = row_layout(var_row);
    var_layout->addLayout(padded(make_label(QStringLiteral("insert:"), var_row, kMuted, kVariablePx),
                                 {0, 0, kInsertCaptionGap, 0}, Qt::AlignVCenter));
    for (const QString& variable : variable_button_texts()) {
        auto* button = make_button(variable, var_row, kVariableLook, kVariablePx,
                                   QSize(variable_button_width(variable), kVariableHeight));
        // Only Tab gives a variable button the focus: a click never leaves it there, so a later Space
        // cannot press it when the user meant to type.
        button->setFocusPolicy(Qt::TabFocus);
        button->setAccessibleName(QStringLiteral("Insert %1").arg(variable));
        button->setAccessibleDescription(
            QStringLiteral("Inserts %1 into the text at its cursor").arg(variable));
        // `variable` is captured by value, as the loop's reference is gone by the time of a click.
        // The button only announces its choice; the text goes in when insert_variable is called.
        connect(button, &QPushButton::clicked, this, [this, variable] { emit variable_chosen(variable); });
        var_layout->addLayout(padded(button, {kVariablePadX, 0, kVariablePadX, 0}, Qt::AlignVCenter));
        variable_buttons_.push_back(button);
    }
    exp_row->addWidget(var_row);
    val_layout->addWidget(exp_header);
    val_entry_ = new QPlainTextEdit(val_col);
    style_text_box(val_entry_, kInset, kBorder, kFieldRadius, kFieldPx);
    val_entry_->setFixedHeight(kValEntryHeight);
    // Tab leaves the text box; FormKeys makes Ctrl+Tab type a tab.
    val_entry_->setTabChangesFocus(true);
    val_entry_->setAccessibleName(QStringLiteral("Expands to"));
    // Five variables have buttons; the menu holds them all.
    val_entry_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(val_entry_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // popup returns at once, so the menu must outlive this handler and deletes itself on
        // closing. The requested point is in the viewport's coordinates, as for any scroll area,
        // and is mapped from there.
        QMenu* menu = text_box_menu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(val_entry_->viewport()->mapToGlobal(at));
    });
    val_layout->addSpacing(kFieldGapY);
    val_layout->addWidget(val_entry_);
    // The stretch of 1 gives all spare width to the text box; the shortcut field keeps its fixed
    // size.
    input_layout->addWidget(val_col, 1, Qt::AlignVCenter);
    form_col->addWidget(input_row);

    auto* btn_row = bare_frame(this);
    auto* btn_layout = row_layout(btn_row, kButtonRowPad);
    add_btn_ =
        make_button(QStringLiteral("Add Shortcut"), btn_row, kAddLook, kFormButtonPx, kAddButtonSize, true);
    connect(add_btn_, &QPushButton::clicked, this, &SnippetEditor::submit_requested);
    btn_layout->addWidget(add_btn_);
    delete_btn_ =
        make_button(QStringLiteral("Delete"), btn_row, kDeleteLook, kFormButtonPx, kDeleteButtonSize);
    delete_btn_->setEnabled(false);
    delete_btn_->setAccessibleDescription(QStringLiteral("Deletes the shortcut loaded in the form"));
    connect(delete_btn_, &QPushButton::clicked, this, &SnippetEditor::delete_requested);
    btn_layout->addLayout(padded(delete_btn_, {kFormButtonGap, 0, kFormButtonGap, 0}));
    clear_btn_ = make_button(QStringLiteral("Clear"), btn_row, kClearLook, kFormButtonPx, kClearButtonSize);
    connect(clear_btn_, &QPushButton::clicked, this, &SnippetEditor::clear_requested);
    btn_layout->addWidget(clear_btn_);
    btn_layout->addStretch(1);
    use_count_lbl_ = make_label(QStringLiteral("0 total expansions"), btn_row, kMuted, kUseCountPx);
    btn_layout->addWidget(use_count_lbl_);
    form_col->addWidget(btn_row);

    // Tab goes from the two fields to the form's buttons and only then to the variable buttons,
    // though those sit higher up, so filling in and submitting takes few steps. Each call links
    // one pair, so `previous` must move along for the buttons to stay in their order on screen.
    setTabOrder(key_entry_, val_entry_);
    setTabOrder(val_entry_, add_btn_);
    setTabOrder(add_btn_, delete_btn_);
    setTabOrder(delete_btn_, clear_btn_);
    QWidget* previous = clear_btn_;
    for (QPushButton* button : variable_buttons_) {
        setTabOrder(previous, button);
        previous = button;
    }

    // The keys emit the same signals as the Add and Clear buttons, so both ways reach the same
    // handlers.
    auto* form_keys =
        new FormKeys([this] { emit submit_requested(); }, [this] { emit clear_requested(); }, this);
    form_keys->watch(key_entry_);
    form_keys->watch(val_entry_);

    // Filling and changing mode go together: fill alone would leave Delete disabled and the button
    // reading "Add Shortcut" over a loaded shortcut.
    connect(&selection, &Selection::row_selected, this, [this](const QString& shortcut, const QString& text) {
        fill(shortcut, text);
        show_edit_mode();
    });
    connect(&selection, &Selection::cleared, this, [this] {
        clear_fields();
        show_add_mode();
    });
    connect(&store, &SnippetStore::count_changed, this, &SnippetEditor::show_count);
    // The signal tells only of later changes, so the count so far is read once here and replaces
    // the label's starting text.
    show_count(store.expansions());
}

SnippetInput SnippetEditor::input() const {
    // Read from the widgets at each call, so edits made since the last fill are included.
    return read_snippet_input(key_entry_->text(), box_text(*val_entry_));
}

void SnippetEditor::fill(const QString& shortcut, const QString& text) {
    key_entry_->setText(shortcut);
    // setPlainText also drops the box's undo history, so undo cannot bring back the text of the
    // shortcut loaded before.
    val_entry_->setPlainText(text);
}

void SnippetEditor::clear_fields() {
    key_entry_->clear();
    val_entry_->clear();
}

void SnippetEditor::show_add_mode() {
    delete_btn_->setEnabled(false);
    add_btn_->setText(QStringLiteral("Add Shortcut"));
    form_title_->setText(QStringLiteral("ADD SHORTCUT"));
}

void SnippetEditor::show_edit_mode() {
    delete_btn_->setEnabled(true);
    add_btn_->setText(QStringLiteral("Update"));
    form_title_->setText(QStringLiteral("EDIT SHORTCUT"));
}

void SnippetEditor::insert_variable(const QString& variable) {
    // textCursor() returns a copy, so the insertion point has to be set back at the end. Dropping
    // the selection first keeps selected text from being replaced: with abc selected and the
    // cursor after it, (date) gives abc(date) and the cursor ends at 9. The focus returns to the
    // box so that typing goes on from there.
    QTextCursor cursor = val_entry_->textCursor();
    cursor.clearSelection();
    cursor.insertText(variable);
    val_entry_->setTextCursor(cursor);
    val_entry_->setFocus();
}

QMenu* SnippetEditor::text_box_menu() {
    // Qt makes a new menu on each call and leaves it to the caller to delete. The submenu belongs
    // to that menu and goes with it.
    QMenu* menu = val_entry_->createStandardContextMenu();
    menu->addSeparator();
    QMenu* variables = menu->addMenu(QStringLiteral("Insert Variable"));
    for (const QString& variable : all_variable_texts()) {
        // Unlike the buttons, the menu inserts directly, without variable_chosen.
        variables->addAction(variable, this, [this, variable] { insert_variable(variable); });
    }
    return menu;
}

void SnippetEditor::show_count(ExpansionCount count) {
    use_count_lbl_->setText(count_label_text(count));
}

}  // namespace brevix
