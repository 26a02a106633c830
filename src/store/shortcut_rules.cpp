/*
 * Tests a shortcut as it stands, tidies one that was typed, and finds the category whose copy
 * expands when several hold the same one.
 */
#include "store/shortcut_rules.h"

#include <algorithm>

namespace brevix {

ShortcutFlaw shortcut_flaw(const QString& shortcut) {
    if (shortcut.isEmpty()) return ShortcutFlaw::kEmpty;
    if (std::any_of(shortcut.begin(), shortcut.end(), [](QChar c) { return c.isSpace(); }))
        return ShortcutFlaw::kWhiteSpace;
    if (shortcut != shortcut.toLower()) return ShortcutFlaw::kCapitals;
    return ShortcutFlaw::kNone;
}

QString winning_category(const CategoryMap& map, const QString& category, const QString& shortcut) {
    for (const auto& [name, shortcuts] : map) {
        // Reaching `category` first means that no earlier one holds the shortcut, so nothing wins
        // over it.
        if (name == category) return {};
        if (shortcuts.contains(shortcut)) return name;
    }
    return {};
}

QString normalized_shortcut(const QString& typed) {
    return typed.trimmed().toLower();
}

}  // namespace brevix
