#pragma once
#include <QString>

#include "store/category_map.h"

namespace brevix {

// The one rule for shortcuts. A data file or a backup may hold any text as a shortcut and keeps it as it
// stands (a shortcut with a tab still loads and imports); only what the form stores must also be
// typable. The form's check, the list's warning mark and its tooltip all ask shortcut_flaw.

// What keeps a shortcut from expanding when it is typed as a whole word.
enum class ShortcutFlaw {
    kNone,
    kEmpty,
    // Any white space (a space, a tab, a no-break space) ends the word as it is typed.
    kWhiteSpace,
    // The form stores lower case; capitals expand only when typed exactly so.
    kCapitals,
};

ShortcutFlaw shortcut_flaw(const QString& shortcut);
inline bool typable_shortcut(const QString& shortcut) {
    return shortcut_flaw(shortcut) == ShortcutFlaw::kNone;
}

// A shortcut held by several categories expands only from the first of them in the map's order (the
// order of the sidebar): the registrations are made in that order and the first one of a word is kept.
// The category whose copy of `shortcut` wins over the one in `category`, or an empty text when none does.
QString winning_category(const CategoryMap& map, const QString& category, const QString& shortcut);

// What the form makes of the typed shortcut: trimmed of white space at both ends, then lower case.
QString normalized_shortcut(const QString& typed);

}  // namespace brevix
