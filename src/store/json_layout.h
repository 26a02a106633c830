#pragma once
#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "store/category_map.h"

namespace brevix {

using Json = nlohmann::ordered_json;

// The JSON library's own rendering of the files' layout (two-space indent, ASCII escapes, no line end
// after the last brace). Files are written by FileLayoutWriter, which is much faster; tests hold the two
// to the same bytes.
std::string layout_json(const Json& value);

Json category_map_to_json(const CategoryMap& map);
// The map when `value` is an object of objects of strings, otherwise nothing.
std::optional<CategoryMap> category_map_from_json(const Json& value);
// One category from an object of strings, otherwise nothing.
std::optional<Category> category_from_json(const Json& value);

// The flat-map test: an object with at least one member whose first member's value is a string.
bool is_flat_map(const Json& value);

// The value of the last member named `key` (JSON readers keep the last of duplicates), or null.
const Json* last_member(const Json& object, std::string_view key);

// Parses a whole file's bytes, skipping a UTF-8 byte-order mark. Throws nlohmann::json::parse_error,
// or out_of_range for a number beyond a double's range.
Json parse_json_file_text(const QByteArray& bytes);

}  // namespace brevix
