#include "ui/category_names.h"

namespace brevix {

std::optional<QString> category_name_from_input(const std::optional<QString>& input) {
    if (!input) return std::nullopt;
    QString name = input->trimmed();
    if (name.isEmpty()) return std::nullopt;
    return name;
}

std::optional<QString> rename_problem(const CategoryMap& map, const QString& from, const QString& to) {
    if (to.isEmpty()) return QStringLiteral("Please enter a category name.");
    if (to != from && map.contains(to))
        return QStringLiteral("A category named '%1' already exists.").arg(to);
    return std::nullopt;
}

}  // namespace brevix
