#pragma once
#include <QString>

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

// What the form makes of the typed shortcut: trimmed of white space at both ends, then lower case.
QString normalized_shortcut(const QString& typed);

}  // namespace brevix
