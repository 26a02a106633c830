#pragma once
#include <QString>
#include <cstddef>
#include <vector>

#include "store/category_map.h"

namespace brevix {

inline constexpr qsizetype kPreviewCodePoints = 70;

// The search text as the list matches it: trimmed, then Unicode lower-case.
QString search_query(const QString& search_text);
// Whether a shortcut is listed for `query` (already from search_query): a substring of the
// lower-cased shortcut or of the lower-cased expansion text. An empty query lists everything.
bool shortcut_matches(const QString& shortcut, const QString& text, const QString& query);
// Positions in `shortcuts` of the listed entries, in the category's order.
std::vector<std::size_t> filter_shortcuts(const Category& shortcuts, const QString& query);
// The first 70 code points and "..." when longer, then each line feed shown as " ↵ ".
QString preview_text(const QString& text);
QString count_line(std::size_t shown, std::size_t total);
// What the list says in place of rows when none is listed.
QString empty_message(const QString& query);
// The tooltip for a stored shortcut that cannot be typed as it stands (shortcut_flaw), or an empty
// text when it can.
QString typing_problem(const QString& shortcut);
// Why a listed shortcut never expands, for its warning mark's tooltip: it cannot be typed as it stands,
// or `winner` (winning_category) holds it too and is the one that expands; an empty text when it does.
QString shortcut_problem(const QString& shortcut, const QString& winner);

}  // namespace brevix
