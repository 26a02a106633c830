#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace brevix {

// "(input:Label)" in a text asks the user for a value when it expands: one field per distinct label,
// in the order they first appear; a label used twice is asked once and filled in both places.
// A label is what stands between "(input:" and ")" on one line, trimmed; an empty one is no field.
std::vector<std::u32string> fill_in_labels(std::u32string_view text);

// `text` with every field replaced by the value given for its label (a label without a value
// becomes empty).
std::u32string fill_in_fields(std::u32string_view text,
                              const std::map<std::u32string, std::u32string>& values);

}  // namespace brevix
