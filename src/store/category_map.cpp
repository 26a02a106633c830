#include "store/category_map.h"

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

}  // namespace brevix
