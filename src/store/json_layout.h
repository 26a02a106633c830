#pragma once
#include <QByteArray>
#include <QString>
#include <atomic>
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

// UTF-8 from the JSON reader to Qt's text, keeping a leading U+FEFF (QString::fromUtf8 drops it as a
// byte-order mark, which would merge "\ufeffWork" into "Work").
QString text_from_utf8(std::string_view utf8);

// Lets a reader on a worker thread be watched and stopped from another thread.
struct ParseControl {
    const std::atomic<bool>* cancel = nullptr;
    // Rough progress from 0 to 100.
    std::atomic<int>* percent = nullptr;
};

// Thrown by parse_json_file_text when its control's cancel flag was set.
struct ParseCancelled {};

// Parses a whole file's bytes, skipping a UTF-8 byte-order mark. Throws nlohmann::json::parse_error,
// or out_of_range for a number beyond a double's range. Progress, when watched, runs up to
// `percent_at_end`.
Json parse_json_file_text(QByteArrayView bytes, const ParseControl& control = {}, int percent_at_end = 100);

}  // namespace brevix
