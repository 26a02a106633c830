/*
 * Turns what the user typed into a usable category name and checks a rename against the names
 * already in the map.
 */
#include "ui/category_names.h"

namespace brevix {

std::optional<QString> category_name_from_input(const std::optional<QString>& input) {
    if (!input) return std::nullopt;
    QString name = input->trimmed();
    if (name.isEmpty()) return std::nullopt;
    return name;
}

Result<> check_rename(const CategoryMap& map, const QString& from, const QString& to) {
    if (to.isEmpty()) return fail("Please enter a category name.");
    // Keeping the old name passes, since the map contains it as the category's own entry and not
    // as a clash.
    if (to != from && map.contains(to))
        return fail(QStringLiteral("A category named '%1' already exists.").arg(to).toStdString());
    return {};
}

}  // namespace brevix
