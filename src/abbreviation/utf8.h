#pragma once
#include <string>
#include <string_view>

namespace brevix {

// UTF-8 bytes of `text`; the service speaks UTF-32 inside and UTF-8 to X selections and logs of calls.
std::string utf8_of(std::u32string_view text);

}  // namespace brevix
