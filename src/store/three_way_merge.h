#pragma once
#include <QString>

#include "store/category_map.h"

namespace brevix {

// The category that keeps the other side's text of a shortcut changed on both sides, named so that
// the user finds it.
inline const QString kConflictsCategory = QStringLiteral("Conflicts");

struct MergedData {
    CategoryMap snippets;
    ExpansionCount expansions = 0;
    // How many shortcuts were changed on both sides, each kept as this machine has it with the other
    // text in kConflictsCategory.
    std::size_t conflicts = 0;
};

// Merges what this machine has (`mine`) with what another wrote to the data file (`theirs`), both
// changed from `base`, the contents last read or written here. Changes to different shortcuts and
// categories from both sides are all kept; a shortcut changed on both sides keeps this machine's text
// and the other one goes into kConflictsCategory under the same shortcut (numbered when taken). The
// order is this machine's, with what only the other side added after it, in its order. Expansions
// counted on both sides add up.
MergedData merge_three_way(const CategoryMap& base, ExpansionCount base_count, const CategoryMap& mine,
                           ExpansionCount my_count, const CategoryMap& theirs, ExpansionCount their_count);

}  // namespace brevix
