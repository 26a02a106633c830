#pragma once
#include <string>

namespace brevix::win32::testing {

// The text with everything but printable ASCII as \u{...}, for failure messages.
std::string shown(const std::u32string& text);

}  // namespace brevix::win32::testing
