#include "store/category_map.h"

#include <limits>

namespace brevix {

CategoryMap default_category_map() {
    CategoryMap map;
    map[kGeneralCategory];
    return map;
}

std::size_t total_shortcuts(const CategoryMap& map) {
    std::size_t total = 0;
    for (const auto& [name, category] : map) total += category.size();
    return total;
}

ExpansionCount counted_once_more(ExpansionCount count) {
    return count == std::numeric_limits<ExpansionCount>::max() ? count : count + 1;
}

}  // namespace brevix
