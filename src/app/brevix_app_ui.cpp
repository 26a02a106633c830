/*
 * Builds the window's widgets from top to bottom: header with status pill, divider, toolbar,
 * sidebar beside the shortcut list, and the edit form. Small helpers create styled widgets and
 * layouts without Qt's default margins, so gaps come from explicit paddings. Widgets that other
 * methods update later are stored in members; the others are plain locals that live on through
 * their Qt parents. Signals lead to the class's own methods, and the on/off look is applied last,
 * then again whenever the switch changes.
 */
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "app/brevix_app.h"
#include "ui/donate.h"
#include "ui/form_keys.h"
#include "ui/placement.h"
#include "ui/shortcut_list_view.h"
#include "ui/snippet_form.h"
#include "ui/style.h"
#include "ui/switch_look.h"
#include "ui/theme.h"

namespace brevix {

namespace {

using namespace theme;

// The outlined buttons of the header and the toolbar.
constexpr ButtonLook kMinimizeLook{kTransparent, kEdge, kMuted, kThinBorder, kBorder, kMinimizeRadius};
// The values run: fill, hover fill, text colour, border width, border colour, corner radius.
constexpr ButtonLook kToolbarLook{kTransparent, kRaised, kSoft, kThinBorder, kBorder, kToolbarRadius};
constexpr ButtonLook kNewCategoryLook{kTransparent, kLine, kMuted, kThinBorder, kEdge, kNewCategoryRadius};
constexpr ButtonLook kVariableLook{kRaised, kMuted, kDim, kThinBorder, kBorder, kVariableRadius};
// The only look here without an outline: a border width of 0 needs no colour, hence the nullptr.
constexpr ButtonLook kAddLook{kWhite, kHoverLight, kBlack, 0, nullptr, kFormButtonRadius};
constexpr ButtonLook kDeleteLook{kTransparent, kEdge, kSoft, kThinBorder, kBorder, kFormButtonRadius};
constexpr ButtonLook kClearLook{kTransparent, kEdge, kDim, kThinBorder, kEdge, kFormButtonRadius};

// The parent owns the frame and deletes it, so callers never delete what these helpers return.
QFrame* make_frame(QWidget* parent, const char* fill, int radius = 0) {
    auto* frame = new QFrame(parent);
    style_frame(frame, fill, radius);
    return frame;
}

QLabel* make_label(const QString& text, QWidget* parent, const char* color, int px, bool bold = false) {
    auto* label = new QLabel(text, parent);
    style_label(label, color, px, bold);
    return label;
}

// The fixed size keeps the row from shifting when a button's text changes later, as when add_btn
// goes from "Add Shortcut" to "Update".
QPushButton* make_button(const QString& text, QWidget* parent, const ButtonLook& look, int px, QSize size,
                         bool bold = false) {
    auto* button = new QPushButton(text, parent);
    style_button(button, look, px, bold);
    button->setFixedSize(size);
    return button;
}

// Constructing the layout with the frame installs it there, and a widget takes only one layout, so
// call this once per frame. Margins and spacing are set explicitly because Qt's defaults depend on
// the platform style.
QHBoxLayout* row_layout(QWidget* frame, const QMargins& margins = {}) {
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    return layout;
}

QVBoxLayout* column_layout(QWidget* frame, const QMargins& margins = {}) {
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    return layout;
}

// Takes no margins; a caller that wants some sets them on the returned layout, as the content grid
// does.
QGridLayout* grid_layout(QWidget* frame) {
    auto* layout = new QGridLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// Frames of no fill of their own: their outer spacing can live in their own layout's margins.
QFrame* bare_frame(QWidget* parent) {
    return make_frame(parent, kTransparent);
}

}  // namespace

// Has to run before the methods that use the member widgets, since it creates them. search_var
// must already exist, because the search box is connected to it here, and active must hold its
// starting value, because the last step reads it.
void BrevixApp::_build_ui() {
    auto* window = column_layout(this);
    // The window may be made smaller than its contents, which are then cut off.
    window->setSizeConstraint(QLayout::SetNoConstraint);

    auto* header = make_frame(this, kPanel);
    header->setFixedHeight(kHeaderHeight);
    auto* header_row = row_layout(header);
    auto* left = bare_frame(header);
    auto* left_row = row_layout(left);
    auto* product_name = make_label(QStringLiteral("Brevix"), left, kWhite, kTitlePx);
    product_name->setFont(title_font(kTitlePx));
    left_row->addWidget(product_name, 0, Qt::AlignVCenter);
    // The row has no spacing of its own, so the two leading spaces in the text separate it from
    // the product name.
    auto* subtitle = make_label(QStringLiteral("  text expander"), left, kMuted, kSubtitlePx);
    left_row->addLayout(padded(subtitle, {0, kSubtitlePadY, 0, kSubtitlePadY}, Qt::AlignVCenter));
    header_row->addLayout(
        padded(left, {kEdgePad, kTitleGroupPadY, kEdgePad, kTitleGroupPadY}, Qt::AlignVCenter));
    // Takes up the spare width, which pushes the minimize button and the status pill to the right
    // edge.
    header_row->addStretch(1);
    auto* minimize_btn = make_button(QStringLiteral("\u229f  Minimize to Tray"), header, kMinimizeLook,
                                     kHeaderControlPx, kMinimizeSize);
    connect(minimize_btn, &QPushButton::clicked, this, [this] { minimize_to_tray(); });
    header_row->addWidget(minimize_btn, 0, Qt::AlignVCenter);
    // The pill and its label are members because their colours and text follow the switch.
    status_frame = make_frame(header, kEdge, kStatusPillRadius);
    status_frame->setFixedSize(kStatusPillSize);
    auto* pill_row = row_layout(status_frame);
    // Stays empty until _apply_switch_look() fills it in at the end.
    status_lbl = make_label(QString(), status_frame, kMuted, kHeaderControlPx, true);
    status_lbl->setAlignment(Qt::AlignCenter);
    // The stretch factor lets the label fill the whole pill, so its centred text sits in the
    // middle of it.
    pill_row->addWidget(status_lbl, 1);
    header_row->addLayout(padded(status_frame, {kPillGap, 0, kEdgePad, 0}, Qt::AlignVCenter));
    window->addWidget(header);

    auto* divider = make_frame(this, kLine);
    divider->setFixedHeight(kDividerHeight);
    window->addWidget(divider);

    auto* top = bare_frame(this);
    // A fixed vertical policy keeps the toolbar at its natural height, leaving extra window height
    // to the content area.
    top->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* top_row = row_layout(top, kToolbarPad);
    // Not made with make_button(), because its colours depend on active and come from
    // _apply_switch_look().
    toggle_btn = new QPushButton(top);
    toggle_btn->setFont(text_font(kTogglePx, true));
    toggle_btn->setCursor(Qt::PointingHandCursor);
    // The style sheet is built from this name, so it must be set before _apply_switch_look() runs.
    toggle_btn->setObjectName(QStringLiteral("toggle_btn"));
    toggle_btn->setFixedSize(kToggleSize);
    connect(toggle_btn, &QPushButton::clicked, this, [this] { toggle_active(); });
    top_row->addWidget(toggle_btn);
    top_row->addStretch(1);
    auto* import_btn =
        make_button(QStringLiteral("Import"), top, kToolbarLook, kToolbarPx, kBackupButtonSize);
    connect(import_btn, &QPushButton::clicked, this, [this] { import_snippets(); });
    top_row->addLayout(padded(import_btn, {0, 0, kToolbarGap, 0}));
    auto* export_btn =
        make_button(QStringLiteral("Export"), top, kToolbarLook, kToolbarPx, kBackupButtonSize);
    connect(export_btn, &QPushButton::clicked, this, [this] { export_snippets(); });
    // Import's right padding and Export's left padding add up, so the gap between those two is
    // twice kToolbarGap, while Export and Donate are one kToolbarGap apart.
    top_row->addLayout(padded(export_btn, {kToolbarGap, 0, kToolbarGap, 0}));
    auto* donate_btn =
        make_button(QStringLiteral("\u2665  Donate"), top, kToolbarLook, kToolbarPx, kDonateSize);
    // Passes the address to the desktop's default handler, so the page opens outside this window.
    connect(donate_btn, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(DONATE_URL)); });
    top_row->addWidget(donate_btn);
    window->addWidget(top);

    auto* content = bare_frame(this);
    auto* content_grid = grid_layout(content);
    content_grid->setContentsMargins(kContentPad);
    // Overrides the zero spacing from grid_layout() between the columns only.
    content_grid->setHorizontalSpacing(kSidebarGap);
    // Column 0 holds the fixed-width sidebar, so column 1 with the list takes all the remaining
    // width.
    content_grid->setColumnStretch(1, 1);
    content_grid->setRowStretch(0, 1);

    auto* sidebar = make_frame(content, kPanel, kPanelRadius);
    sidebar->setFixedWidth(kSidebarWidth);
    auto* sidebar_col = column_layout(sidebar);
    auto* sidebar_caption = make_label(QStringLiteral("CATEGORIES"), sidebar, kDim, kCaptionPx, true);
    sidebar_col->addLayout(padded(sidebar_caption, kSidebarCaptionPad, Qt::AlignLeft));
    cat_frame = new QScrollArea(sidebar);
    // The style sheet below selects by this name, which keeps its rules off the widgets inside the
    // scroll area.
    cat_frame->setObjectName(QStringLiteral("cat_frame"));
    cat_frame->setFrameShape(QFrame::NoFrame);
    // Makes the list follow the width of the scroll area, so the category buttons span the sidebar
    // and no horizontal bar is needed.
    cat_frame->setWidgetResizable(true);
    cat_frame->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cat_frame->setStyleSheet(
        QStringLiteral("QScrollArea#cat_frame { background: transparent; border: none; }"));
    // The viewport is a widget of its own and would otherwise paint a background over the
    // sidebar's fill.
    cat_frame->viewport()->setAutoFillBackground(false);
    auto* cat_list = new QWidget(cat_frame);
    // Half a gap above the first button and below the last, with a whole gap between neighbours,
    // gives each button the same share of space.
    auto* cat_col = column_layout(cat_list, {0, kCategoryButtonGap / 2, 0, kCategoryButtonGap / 2});
    cat_col->setSpacing(kCategoryButtonGap);
    // This stretch must stay the last item, since _make_cat_btn() inserts at count() - 1. With the
    // stretch alone the count is 1 and the first button goes to index 0; after three buttons the
    // count is 4 and the next goes to index 3.
    cat_col->addStretch(1);
    // Called once the layout is in place, as Qt requires for the contents to show. The scroll area
    // now owns the list, and _refresh_categories() gets it back through widget().
    cat_frame->setWidget(cat_list);
    // setWidget() turns the background on; the sidebar's own fill must show through.
    cat_list->setAutoFillBackground(false);
    sidebar_col->addLayout(padded(cat_frame, kCategoryListPad), 1);
    auto* new_category_btn = new QPushButton(QStringLiteral("+ Category"), sidebar);
    style_button(new_category_btn, kNewCategoryLook, kNewCategoryPx);
    new_category_btn->setFixedHeight(kNewCategoryHeight);
    connect(new_category_btn, &QPushButton::clicked, this, [this] { add_category(); });
    sidebar_col->addLayout(padded(new_category_btn, kNewCategoryPad));
    content_grid->addWidget(sidebar, 0, 0);

    auto* right = bare_frame(content);
    auto* right_grid = grid_layout(right);
    // The search box in row 0 keeps its height and the list panel in row 1 grows.
    right_grid->setRowStretch(1, 1);
    right_grid->setColumnStretch(0, 1);
    auto* search_row = bare_frame(right);
    auto* search_col = column_layout(search_row, {0, 0, 0, kSearchGap});
    auto* search_entry = new QLineEdit(search_row);
    style_line_edit(search_entry, kPanel, kEdge, kSearchRadius, kSearchPx);
    search_entry->setPlaceholderText(QStringLiteral("\U0001f50d  Search shortcuts..."));
    search_entry->setFixedHeight(kSearchHeight);
    // Each edit goes to search_var, where _refresh_list() reads the query, so the box itself needs
    // no member.
    connect(search_entry, &QLineEdit::textChanged, search_var, &ObservableText::set_text);
    search_col->addWidget(search_entry);
    right_grid->addWidget(search_row, 0, 0);

    auto* list_panel = make_frame(right, kPanel, kPanelRadius);
    auto* panel_grid = grid_layout(list_panel);
    // Row 0 is the column header, row 1 the list and row 2 the count line; only the list grows
    // with the window.
    panel_grid->setRowStretch(1, 1);
    panel_grid->setColumnStretch(0, 1);
    auto* column_header = make_frame(list_panel, kInset);
    column_header->setFixedHeight(kColumnHeaderHeight);
    auto* header_grid = grid_layout(column_header);
    header_grid->setColumnStretch(1, 1);
    auto* shortcut_caption = make_label(QStringLiteral("SHORTCUT"), column_header, kMuted, kCaptionPx, true);
    // A fixed width makes the "EXPANDS TO" caption start at the same place whatever the window's
    // width.
    shortcut_caption->setFixedWidth(kShortcutCaptionWidth);
    header_grid->addLayout(padded(shortcut_caption, {kShortcutCaptionIndent, 0, kShortcutCaptionIndent, 0}),
                           0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    auto* expansion_caption =
        make_label(QStringLiteral("EXPANDS TO"), column_header, kMuted, kCaptionPx, true);
    header_grid->addWidget(expansion_caption, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    panel_grid->addLayout(padded(column_header, kColumnHeaderPad), 0, 0);
    list_frame = new ShortcutListView(list_panel);
    connect(list_frame, &ShortcutListView::row_clicked, this,
            [this](const QString& shortcut, const QString& text) {
                // The click's own row is destroyed by the rebuild, so the selection runs once the click is
                // over.
                post([this, shortcut, text] { _select_row(shortcut, text); });
            });
    panel_grid->addLayout(padded(list_frame, kListPad), 1, 0);
    // Empty at first; _refresh_list() writes the count and blanks it again when no row is listed.
    snippet_count = make_label(QString(), list_panel, kMuted, kCountPx);
    panel_grid->addLayout(padded(snippet_count, kCountPad, Qt::AlignRight), 2, 0);
    right_grid->addWidget(list_panel, 1, 0);
    content_grid->addWidget(right, 0, 1);
    // The only stretch factor in the window's column, so this area takes the extra height when the
    // window grows.
    window->addWidget(content, 1);

    auto* form = make_frame(this, kPanel, kPanelRadius);
    form->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* form_col = column_layout(form);
    auto* form_top = bare_frame(form);
    auto* form_top_row = row_layout(form_top, kFormTopPad);
    // Title, button text and disabled Delete start out as _clear_form() leaves them, so the form
    // opens in adding mode. Change the texts in both places together.
    form_title = make_label(QStringLiteral("ADD SHORTCUT"), form_top, kMuted, kFormTitlePx, true);
    form_top_row->addWidget(form_title);
    form_top_row->addStretch(1);
    // This list is fixed text, while the insert buttons further down come from
    // variable_button_texts(), so a new variable has to be added here as well.
    form_top_row->addWidget(make_label(
        QStringLiteral("Variables: (date)  (date_short)  (time)  (time_24)  (day)  (month)  (year)"),
        form_top, kMuted, kHintPx));
    form_col->addWidget(form_top);

    auto* input_row = bare_frame(form);
    auto* input_layout = row_layout(input_row, kInputRowPad);
    auto* key_col = bare_frame(input_row);
    auto* key_layout = column_layout(key_col);
    key_layout->addWidget(make_label(QStringLiteral("Shortcut"), key_col, kSoft, kFieldCaptionPx), 0,
                          Qt::AlignLeft);
    key_entry = new QLineEdit(key_col);
    style_line_edit(key_entry, kInset, kBorder, kFieldRadius, kFieldPx);
    key_entry->setPlaceholderText(QStringLiteral("e.g.  addr"));
    // The shortcut field keeps its size; the expansion column beside it has the stretch factor and
    // takes the remaining width.
    key_entry->setFixedSize(kKeyEntrySize);
    key_layout->addSpacing(kFieldGapY);
    key_layout->addWidget(key_entry);
    input_layout->addWidget(key_col, 0, Qt::AlignVCenter);
    auto* arrow = make_label(QStringLiteral("\u2192"), input_row, kMuted, kArrowPx);
    // Padding at the top alone lowers the arrow, because the captions above the two fields would
    // otherwise leave it too high.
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
        // The width is worked out from each variable's text, while the height is the same for all
        // of them.
        auto* button = make_button(variable, var_row, kVariableLook, kVariablePx,
                                   QSize(variable_button_width(variable), kVariableHeight));
        // The variable is captured by value: the loop's reference is gone long before the button
        // is clicked.
        connect(button, &QPushButton::clicked, this, [this, variable] { _insert_variable(variable); });
        var_layout->addLayout(padded(button, {kVariablePadX, 0, kVariablePadX, 0}, Qt::AlignVCenter));
    }
    exp_row->addWidget(var_row);
    val_layout->addWidget(exp_header);
    val_entry = new QPlainTextEdit(val_col);
    style_text_box(val_entry, kInset, kBorder, kFieldRadius, kFieldPx);
    val_entry->setFixedHeight(kValEntryHeight);
    // The box takes Tab as a character for the expansion text, not as a step to the next widget.
    val_entry->setTabChangesFocus(false);
    val_layout->addSpacing(kFieldGapY);
    val_layout->addWidget(val_entry);
    input_layout->addWidget(val_col, 1, Qt::AlignVCenter);
    form_col->addWidget(input_row);

    auto* btn_row = bare_frame(form);
    auto* btn_layout = row_layout(btn_row, kButtonRowPad);
    add_btn =
        make_button(QStringLiteral("Add Shortcut"), btn_row, kAddLook, kFormButtonPx, kAddButtonSize, true);
    connect(add_btn, &QPushButton::clicked, this, [this] { add_snippet(); });
    btn_layout->addWidget(add_btn);
    delete_btn =
        make_button(QStringLiteral("Delete"), btn_row, kDeleteLook, kFormButtonPx, kDeleteButtonSize);
    // Nothing is selected yet. _select_row() enables the button and _clear_form() disables it
    // again.
    delete_btn->setEnabled(false);
    connect(delete_btn, &QPushButton::clicked, this, [this] { delete_selected(); });
    btn_layout->addLayout(padded(delete_btn, {kFormButtonGap, 0, kFormButtonGap, 0}));
    clear_btn = make_button(QStringLiteral("Clear"), btn_row, kClearLook, kFormButtonPx, kClearButtonSize);
    connect(clear_btn, &QPushButton::clicked, this, [this] { _clear_form(); });
    btn_layout->addWidget(clear_btn);
    // Keeps the buttons at the left and moves the use count to the right edge.
    btn_layout->addStretch(1);
    // Starting text only; _count_expansion() replaces it after each count it has saved.
    use_count_lbl = make_label(QStringLiteral("0 total expansions"), btn_row, kMuted, kUseCountPx);
    btn_layout->addWidget(use_count_lbl);
    form_col->addWidget(btn_row);
    window->addLayout(padded(form, kFormPad));

    // Gives the keyboard the same two actions as the Add and Clear buttons while either of the
    // watched fields is in use.
    auto* form_keys = new FormKeys([this] { add_snippet(); }, [this] { _clear_form(); }, this);
    form_keys->watch(key_entry);
    form_keys->watch(val_entry);

    // Comes last because it writes to the toggle button, the status label and the pill, which must
    // all exist by then.
    _apply_switch_look();
}

// Draws the switch from active without changing it, so callers set active first. toggle_active()
// calls it before starting the service, and _start_listener() calls it again if the start fails,
// which turns the look back to off.
void BrevixApp::_apply_switch_look() {
    const SwitchLook look = switch_look(active);
    toggle_btn->setText(look.toggle_text);
    // The hover colour is the same in both looks.
    toggle_btn->setStyleSheet(button_sheet(
        toggle_btn->objectName(),
        {look.toggle_fill, theme::kHoverLight, look.toggle_text_color, 0, nullptr, theme::kToolbarRadius}));
    status_lbl->setText(look.status_text);
    // Styling the label again restates its size and weight too, so these must match the values
    // used in _build_ui().
    style_label(status_lbl, look.status_color, theme::kHeaderControlPx, true);
    style_frame(status_frame, look.pill_fill, theme::kStatusPillRadius);
}

}  // namespace brevix
