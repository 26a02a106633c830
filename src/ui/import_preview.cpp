/*
 * Compares categories to be imported with the user's own, words the result as a summary, and then
 * builds the map to merge. make_import_preview finds the shortcuts whose texts differ; the user's
 * choices for these come back as a list in the same order, and resolve_import pairs the two by
 * position. The clashes must therefore not be reordered between the two calls. The user's map is
 * only read, and the result holds just what the import adds or replaces.
 */
#include "ui/import_preview.h"

#include <QHash>
#include <QSet>

namespace brevix {

namespace {

// Only 1 takes the singular: 1 gives "1 shortcut", 0 gives "0 shortcuts".
QString counted(std::size_t n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

void add_shortcuts(QSet<QString>& taken, const CategoryMap& map) {
    for (const auto& [name, shortcuts] : map)
        for (const auto& [shortcut, text] : shortcuts) taken.insert(shortcut);
}

// Numbering starts at 2: "sig" becomes "sig2", or "sig3" when "sig2" is taken. The loop ends
// because the set is finite.
QString free_name(const QString& shortcut, const QSet<QString>& taken) {
    for (int n = 2;; ++n) {
        QString name = shortcut + QString::number(n);
        if (!taken.contains(name)) return name;
    }
}

}  // namespace

ImportPreview make_import_preview(const CategoryMap& current, CategoryMap incoming) {
    ImportPreview preview;
    for (const auto& [name, shortcuts] : incoming) {
        ++preview.categories;
        preview.shortcuts += shortcuts.size();
        // Shortcuts are compared within the category of the same name only, so the same shortcut
        // under another category is no clash, and a new category cannot have any.
        const Category* mine = current.find(name);
        if (!mine) {
            ++preview.new_categories;
            continue;
        }
        for (const auto& [shortcut, text] : shortcuts) {
            const QString* my_text = mine->find(shortcut);
            if (!my_text) continue;
            if (*my_text == text) {
                ++preview.unchanged;
            } else {
                preview.clashes.push_back({name, shortcut, *my_text, text});
            }
        }
    }
    // Moved only now, as the loop above reads from `incoming`.
    preview.incoming = std::move(incoming);
    return preview;
}

QString import_preview_summary(const ImportPreview& preview) {
    QString text = QStringLiteral("%1 in %2 (%3 new)")
                       .arg(counted(preview.shortcuts, "shortcut", "shortcuts"),
                            counted(preview.categories, "category", "categories"))
                       .arg(preview.new_categories);
    text += QStringLiteral("; %1 would replace one of yours")
                .arg(counted(preview.clashes.size(), "shortcut", "shortcuts"));
    // This part is left out at zero, while the other counts are shown even then.
    if (preview.unchanged > 0) text += QStringLiteral("; %1 you have already").arg(preview.unchanged);
    // make_import_preview does not fill these two lists, so whoever has entries for them must add
    // them before asking for the summary.
    text += QStringLiteral("; %1 cannot be typed as they stand; %2 could not be carried over.")
                .arg(preview.untypable.size())
                .arg(preview.not_carried_over.size());
    return text;
}

CategoryMap resolve_import(const CategoryMap& current, const ImportPreview& preview,
                           const std::vector<ClashChoice>& choices) {
    QHash<QString, QHash<QString, ClashChoice>> chosen;
    for (std::size_t i = 0; i < preview.clashes.size(); ++i) {
        // A clash without an answer keeps the user's text, so a list of choices that is too short
        // overwrites nothing.
        const ClashChoice choice = i < choices.size() ? choices[i] : ClashChoice::kKeepMine;
        chosen[preview.clashes[i].category].insert(preview.clashes[i].shortcut, choice);
    }
    CategoryMap out;
    // Names given to kept-both shortcuts join the taken ones, so that two never get the same name.
    QSet<QString> taken;
    // Only a clash can lead to kKeepBoth, so without clashes the set of taken names is never
    // consulted and need not be built.
    if (!preview.clashes.empty()) {
        add_shortcuts(taken, current);
        add_shortcuts(taken, preview.incoming);
    }
    for (const auto& [name, shortcuts] : preview.incoming) {
        // The category is entered before its shortcuts are looked at, so it is in the result even
        // when each of them is left out.
        Category& into = out[name];
        const auto of_category = chosen.constFind(name);
        for (const auto& [shortcut, text] : shortcuts) {
            // Shortcuts that did not clash, new or identical, are not in `chosen` and so are taken
            // as they come.
            const ClashChoice choice = of_category == chosen.cend()
                                           ? ClashChoice::kTakeTheirs
                                           : of_category->value(shortcut, ClashChoice::kTakeTheirs);
            switch (choice) {
                case ClashChoice::kKeepMine:
                    break;
                case ClashChoice::kTakeTheirs:
                    into.insert_or_assign(shortcut, text);
                    break;
                case ClashChoice::kKeepBoth: {
                    // `taken` covers all categories on both sides: if "sig" clashes in one
                    // category and "sig2" exists in another, theirs is stored as "sig3". The
                    // user's own "sig" is not written to the result, so merging leaves it alone.
                    const QString name_of_theirs = free_name(shortcut, taken);
                    taken.insert(name_of_theirs);
                    into.insert_or_assign(name_of_theirs, text);
                    break;
                }
            }
        }
    }
    return out;
}

}  // namespace brevix
