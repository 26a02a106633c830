/*
 * Rebuilds the shortcut list from the current category and the search text, showing either the
 * matching rows with a count line or a message when there are none.
 */
#include <QLabel>

#include "app/brevix_app.h"
#include "ui/shortcut_list.h"
#include "ui/shortcut_list_view.h"

namespace brevix {

void BrevixApp::_refresh_list() {
    const QString query = search_query(search_var->text());
    const Category* category = snippets.find(current_category);
    const std::vector<std::size_t> listed =
        category ? filter_shortcuts(*category, query) : std::vector<std::size_t>{};
    if (listed.empty()) {
        list_frame->show_message(empty_message(query));
        snippet_count->setText(QString());
        return;
    }
    // Two categories may hold the same shortcut, so a matching key alone would highlight a row in
    // the wrong one.
    const bool selection_here = current_category == selected_category;
    std::vector<ShortcutRow> rows;
    rows.reserve(listed.size());
    for (const std::size_t i : listed) {
        const auto& [shortcut, text] = category->at_position(i);
        rows.push_back({shortcut, text, selection_here && shortcut == selected_key});
    }
    // Counts the rows before they are moved into the view.
    snippet_count->setText(count_line(rows.size(), total_shortcuts(snippets)));
    list_frame->show_rows(std::move(rows));
}

}  // namespace brevix
