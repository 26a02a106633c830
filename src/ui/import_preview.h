#pragma once
#include <QString>
#include <cstddef>
#include <vector>

#include "store/category_map.h"

namespace brevix {

// What the user chooses for an imported shortcut whose category already holds it with another text.
enum class ClashChoice {
    kKeepMine,
    kTakeTheirs,
    // Theirs is kept too, in the same category under the shortcut followed by the smallest number from
    // 2 on that no category holds (nor the file), so both stay typable and neither shadows the other.
    kKeepBoth,
};

struct ImportClash {
    QString category;
    QString shortcut;
    QString mine;
    QString theirs;
};

// A shortcut named in the preview, with why.
struct ImportNote {
    QString category;
    // Empty when the note is about no shortcut (a script file, a setting).
    QString shortcut;
    QString reason;
};

// Everything the preview shows before an import from another expander changes anything.
struct ImportPreview {
    // The file or folder, as the user chose it, and what kind of file it was taken for.
    QString source;
    QString kind_name;
    // What would be merged.
    CategoryMap incoming;
    std::size_t shortcuts = 0;
    std::size_t categories = 0;
    std::size_t new_categories = 0;
    // Shortcuts that the store holds already with the same text: nothing changes for them.
    std::size_t unchanged = 0;
    std::vector<ImportClash> clashes;
    std::vector<ImportNote> untypable;
    std::vector<ImportNote> not_carried_over;
};

// Counts what `incoming` would bring into `current` and finds its clashes, in file order.
ImportPreview make_import_preview(const CategoryMap& current, CategoryMap incoming);

// The counts in one sentence: "12 shortcuts in 3 categories (1 new); 2 shortcuts would replace one of
// yours; 0 cannot be typed as they stand; 1 could not be carried over.".
QString import_preview_summary(const ImportPreview& preview);

// The map to merge with the backup rules (existing shortcuts take the new text) so that each clash
// goes as chosen; `choices` runs parallel to `preview.clashes`, a missing choice keeps mine.
CategoryMap resolve_import(const CategoryMap& current, const ImportPreview& preview,
                           const std::vector<ClashChoice>& choices);

}  // namespace brevix
