#pragma once
#include <QString>
#include <optional>

#include "base/result.h"
#include "store/category_map.h"

namespace brevix {

// The name a category dialog gave: trimmed; nothing when cancelled, empty or white space only.
std::optional<QString> category_name_from_input(const std::optional<QString>& input);
// Fails with why `to` (already trimmed) cannot become the new name of `from`.
Result<> check_rename(const CategoryMap& map, const QString& from, const QString& to);

}  // namespace brevix
