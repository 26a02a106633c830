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

QString normalized_shortcut(const QString& typed) {
    return typed.trimmed().toLower();
}

}  // namespace brevix
