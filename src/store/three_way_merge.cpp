#include "store/three_way_merge.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace brevix {

namespace {

using Text = std::optional<QString>;

Text text_in(const CategoryMap& map, const QString& category, const QString& shortcut) {
    const Category* found = map.find(category);
    if (!found) return std::nullopt;
    const QString* text = found->find(shortcut);
    return text ? Text(*text) : std::nullopt;
}

// One side left a category as it was in the base, or never had it there.
bool unchanged(const CategoryMap& side, const CategoryMap& base, const QString& category) {
    const Category* a = side.find(category);
    const Category* b = base.find(category);
    if (!a || !b) return a == b;
    return *a == *b;
}

// Whether a category stays: kept by both, or new or changed on the side that has it (a deletion wins
// only over a side that left the category as it was).
bool category_stays(const CategoryMap& base, const CategoryMap& mine, const CategoryMap& theirs,
                    const QString& category) {
    const bool in_mine = mine.contains(category);
    const bool in_theirs = theirs.contains(category);
    if (in_mine && in_theirs) return true;
    if (in_mine) return !unchanged(mine, base, category);
    if (in_theirs) return !unchanged(theirs, base, category);
    return false;
}

void keep_conflict(CategoryMap& merged, const QString& shortcut, const QString& text) {
    Category& conflicts = merged[kConflictsCategory];
    QString key = shortcut;
    for (int n = 2; conflicts.contains(key) && *conflicts.find(key) != text; ++n)
        key = shortcut + QStringLiteral("-") + QString::number(n);
    conflicts.insert_or_assign(key, text);
}

// `base + (mine - base) + (theirs - base)`, kept at the largest count rather than wrapping. A side
// below the base (an older file put back) adds nothing: the larger count stands.
ExpansionCount added_counts(ExpansionCount base, ExpansionCount mine, ExpansionCount theirs) {
    if (mine < base || theirs < base) return std::max(mine, theirs);
    const ExpansionCount theirs_more = theirs - base;
    return theirs_more > ~ExpansionCount{0} - mine ? ~ExpansionCount{0} : mine + theirs_more;
}

}  // namespace

MergedData merge_three_way(const CategoryMap& base, ExpansionCount base_count, const CategoryMap& mine,
                           ExpansionCount my_count, const CategoryMap& theirs, ExpansionCount their_count) {
    MergedData result;
    std::vector<std::pair<QString, QString>> conflicts;  // shortcut, their text
    // Categories in this machine's order, then those only the other side has.
    std::vector<QString> categories;
    for (const auto& [name, _] : mine) categories.push_back(name);
    for (const auto& [name, _] : theirs) {
        if (!mine.contains(name)) categories.push_back(name);
    }
    for (const QString& category : categories) {
        if (!category_stays(base, mine, theirs, category)) continue;
        Category& merged = result.snippets[category];
        std::vector<QString> shortcuts;
        if (const Category* m = mine.find(category)) {
            for (const auto& [shortcut, _] : *m) shortcuts.push_back(shortcut);
        }
        if (const Category* t = theirs.find(category)) {
            for (const auto& [shortcut, _] : *t) {
                if (!text_in(mine, category, shortcut)) shortcuts.push_back(shortcut);
            }
        }
        for (const QString& shortcut : shortcuts) {
            const Text b = text_in(base, category, shortcut);
            const Text m = text_in(mine, category, shortcut);
            const Text t = text_in(theirs, category, shortcut);
            Text kept;
            if (m == t || t == b) {
                kept = m;
            } else if (m == b) {
                kept = t;
            } else {
                // Changed on both sides: this machine's text stays; the other one is not lost.
                kept = m;
                if (t) conflicts.emplace_back(shortcut, *t);
            }
            if (kept) merged.insert_or_assign(shortcut, *kept);
        }
    }
    for (const auto& [shortcut, text] : conflicts) keep_conflict(result.snippets, shortcut, text);
    result.conflicts = conflicts.size();
    if (result.snippets.empty()) result.snippets = default_category_map();
    result.expansions = added_counts(base_count, my_count, their_count);
    return result;
}

}  // namespace brevix
