/*
 * Compares and counts category maps with free functions that share no state. The comparison walks
 * the categories of two maps side by side and gives up with nothing, never a partial list, once
 * the order differs or too much has changed.
 */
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

// With General holding a=1, b=2 before and a=1, b=3, c=4 after, the result is b, c when `most` is
// 2 and nothing when it is 1. Renaming a category from X to Y gives its shortcuts twice, once as
// gone from X and once as new in Y.
std::optional<std::vector<QString>> changed_shortcuts(const CategoryMap& before, const CategoryMap& after,
                                                      std::size_t most) {
    std::vector<QString> changed;
    // False once more than `most` are known.
    const auto note = [&](const Category* was, const Category* now) {
        if (was && now && *was == *now) return true;
        if (was) {
            for (const auto& [shortcut, text] : *was) {
                const QString* kept = now ? now->find(shortcut) : nullptr;
                if (!kept || *kept != text) changed.push_back(shortcut);
                if (changed.size() > most) return false;
            }
        }
        if (now) {
            for (const auto& [shortcut, text] : *now) {
                // Changed texts were noted in the loop above, so only shortcuts new to this
                // category are added here.
                if (!was || !was->contains(shortcut)) changed.push_back(shortcut);
                if (changed.size() > most) return false;
            }
        }
        return true;
    };
    // Both in step: a category only one side holds is passed over on that side.
    std::size_t b = 0;
    std::size_t a = 0;
    while (b < before.size() || a < after.size()) {
        const auto* was = b < before.size() ? &before.at_position(b) : nullptr;
        const auto* now = a < after.size() ? &after.at_position(a) : nullptr;
        bool in_step = true;
        if (was && now && was->first == now->first) {
            in_step = note(&was->second, &now->second);
            ++b;
            ++a;
        } else if (was && !after.contains(was->first)) {
            in_step = note(&was->second, nullptr);
            ++b;
        } else if (now && !before.contains(now->first)) {
            in_step = note(nullptr, &now->second);
            ++a;
        } else {
            // Each map holds the other's current category at another place, as with A, B against
            // B, A.
            return std::nullopt;
        }
        if (!in_step) return std::nullopt;
    }
    return changed;
}

ExpansionCount counted_once_more(ExpansionCount count) {
    return count == std::numeric_limits<ExpansionCount>::max() ? count : count + 1;
}

}  // namespace brevix
