#pragma once
#include <string>
#include <string_view>

namespace brevix {

// UTF-8 bytes of `text`; the service speaks UTF-32 inside and UTF-8 to X selections and logs of calls.
std::string utf8_of(std::u32string_view text);
// The characters of UTF-8 `bytes`; a byte that starts no valid character gives U+FFFD.
std::u32string utf32_of(std::string_view bytes);

}  // namespace brevix
