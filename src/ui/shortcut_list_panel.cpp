/*
 * Builds the search entry, the column heads, the list and the count line, and keeps the list in
 * step with the store and the selection. Typing goes one way: the entry writes to the shared
 * search text, whose change signal calls refresh, which reads that text back rather than the
 * entry's. refresh gathers the rows anew on each call and hands them to the view, while clicks and
 * delete requests pass outward as the panel's own signals for others to act on.
 */
#include "ui/shortcut_list_panel.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "store/shortcut_rules.h"
#include "store/snippet_store.h"
#include "ui/observable_text.h"
#include "ui/placement.h"
#include "ui/search_entry.h"
#include "ui/selection.h"
#include "ui/shortcut_list.h"
#include "ui/shortcut_list_view.h"
#include "ui/theme.h"
#include "ui/widget_makers.h"

namespace brevix {

using namespace theme;

ShortcutListPanel::ShortcutListPanel(const SnippetStore& store, const Selection& selection,
                                     ObservableText& search, QWidget* parent)
    : QWidget(parent), store_(store), selection_(selection), search_(search) {
    auto* right_grid = grid_layout(this);
    // Row 1, the list panel, takes the spare height; the search row keeps its own.
    right_grid->setRowStretch(1, 1);
    right_grid->setColumnStretch(0, 1);
    auto* search_row = bare_frame(this);
    auto* search_col = column_layout(search_row, {0, 0, 0, kSearchGap});
    search_entry_ = new SearchEntry(search_row);
    style_line_edit(search_entry_, kPanel, kEdge, kSearchRadius, kSearchPx);
    search_entry_->setFixedHeight(kSearchHeight);
    connect(search_entry_, &QLineEdit::textChanged, &search, &ObservableText::set_text);
    search_col->addWidget(search_entry_);
    right_grid->addWidget(search_row, 0, 0);

    auto* list_panel = make_frame(this, kPanel, kPanelRadius);
    auto* panel_grid = grid_layout(list_panel);
    panel_grid->setRowStretch(1, 1);
    panel_grid->setColumnStretch(0, 1);
    auto* column_header = make_frame(list_panel, kInset);
    column_header->setFixedHeight(kColumnHeaderHeight);
    auto* header_grid = grid_layout(column_header);
    header_grid->setColumnStretch(1, 1);
    auto* shortcut_caption = make_label(QStringLiteral("SHORTCUT"), column_header, kMuted, kCaptionPx, true);
    shortcut_caption->setFixedWidth(kShortcutCaptionWidth);
    header_grid->addLayout(padded(shortcut_caption, {kShortcutCaptionIndent, 0, kShortcutCaptionIndent, 0}),
                           0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    auto* expansion_caption =
        make_label(QStringLiteral("EXPANDS TO"), column_header, kMuted, kCaptionPx, true);
    header_grid->addWidget(expansion_caption, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    panel_grid->addLayout(padded(column_header, kColumnHeaderPad), 0, 0);
    list_ = new ShortcutListView(list_panel);
    // Signals joined to signals: the panel changes neither the selection nor the store itself,
    // which it holds as const.
    connect(list_, &ShortcutListView::row_clicked, this, &ShortcutListPanel::row_chosen);
    connect(list_, &ShortcutListView::delete_requested, this, &ShortcutListPanel::delete_requested);
    panel_grid->addLayout(padded(list_, kListPad), 1, 0);
    count_label_ = make_label(QString(), list_panel, kMuted, kCountPx);
    panel_grid->addLayout(padded(count_label_, kCountPad, Qt::AlignRight), 2, 0);
    right_grid->addWidget(list_panel, 1, 0);

    // Every source refresh reads has its signal here; a new input to the rows needs one too, or
    // the list goes stale. The connections and the first call come last because refresh uses list_
    // and count_label_, which are uninitialised until created above.
    connect(&search, &ObservableText::changed, this, &ShortcutListPanel::refresh);
    connect(&store_, &SnippetStore::categories_changed, this, &ShortcutListPanel::refresh);
    connect(&store_, &SnippetStore::shortcuts_changed, this, &ShortcutListPanel::refresh);
    connect(&selection_, &Selection::current_category_changed, this, &ShortcutListPanel::refresh);
    connect(&selection_, &Selection::row_selected, this, &ShortcutListPanel::refresh);
    connect(&selection_, &Selection::switched_off_changed, this, &ShortcutListPanel::refresh);
    refresh();
}

void ShortcutListPanel::refresh() {
    const CategoryMap& map = store_.snippets();
    const QString query = search_query(search_.text());
    // Null when the map has no such category, which then lists nothing, just as a search without
    // matches does.
    const Category* category = map.find(selection_.current_category());
    const std::vector<std::size_t> listed =
        category ? filter_shortcuts(*category, query) : std::vector<std::size_t>{};
    // Leaving here also guards the loop below: a null `category` gives an empty `listed`, so past
    // this point the pointer is valid.
    if (listed.empty()) {
        list_->show_message(empty_message(query));
        count_label_->setText(QString());
        return;
    }
    std::vector<ShortcutRow> rows;
    rows.reserve(listed.size());
    // Switching off applies to the whole category, so it is asked once and given to all its rows.
    const bool dimmed = selection_.is_switched_off(selection_.current_category());
    for (const std::size_t i : listed) {
        // `listed` holds positions in the category, not row numbers: with positions 0 and 3
        // listed, the entry at 3 becomes row 1.
        const auto& [shortcut, text] = category->at_position(i);
        rows.push_back({shortcut, text, selection_.is_selected(shortcut),
                        winning_category(map, selection_.current_category(), shortcut), dimmed});
    }
    // Set before the move below, which leaves `rows` without a size to rely on. The total comes
    // from the store, not from the current category.
    count_label_->setText(count_line(rows.size(), store_.shortcut_total()));
    list_->show_rows(std::move(rows));
}

}  // namespace brevix
