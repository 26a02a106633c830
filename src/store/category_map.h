#pragma once
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "store/ordered_map.h"

namespace brevix {

// Shortcut -> expansion text, in insertion order; texts keep their variables unfilled.
using Category = OrderedMap<QString>;
// Category name -> its shortcuts, in insertion order.
using CategoryMap = OrderedMap<Category>;
using ExpansionCount = std::uint64_t;

inline const QString kGeneralCategory = QStringLiteral("General");

// The single empty category "General".
CategoryMap default_category_map();
std::size_t total_shortcuts(const CategoryMap& map);
// The shortcuts whose text, or whether a category holds them, differs between `before` and `after`,
// once for each category where it does; nothing when more than `most` differ, or when categories both
// hold came in another order (which changes which copy of a shortcut expands).
std::optional<std::vector<QString>> changed_shortcuts(const CategoryMap& before, const CategoryMap& after,
                                                      std::size_t most);
// The count after one more expansion: it stays at its largest value rather than wrapping to 0.
ExpansionCount counted_once_more(ExpansionCount count);

}  // namespace brevix
