/*
 * Makes text readable in failure messages, one code point at a time.
 */
#include "shown_text.h"

#include <cstdio>

namespace brevix::win32::testing {

std::string shown(const std::u32string& text) {
    std::string out;
    for (char32_t ch : text) {
        if (ch >= 0x20 && ch < 0x7F) {
            out.push_back(static_cast<char>(ch));
        } else {
            // The longest result, eight hex digits, takes 13 bytes with its terminator.
            char code[16];
            std::snprintf(code, sizeof(code), "\\u{%X}", static_cast<unsigned>(ch));
            out += code;
        }
    }
    return out;
}

}  // namespace brevix::win32::testing
