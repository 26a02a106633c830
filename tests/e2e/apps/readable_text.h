#pragma once
#include <string>

namespace brevix::e2e {

// UTF-8 text as printable ASCII: \n, \t, \\ and \u{...} for everything else, \xNN for bytes that are not
// UTF-8.
std::string readable(const std::string& utf8);

// "expected ... got ..." in readable form; for long texts, the first difference and what surrounds it.
std::string describe_difference(const std::string& expected, const std::string& got);

}  // namespace brevix::e2e
