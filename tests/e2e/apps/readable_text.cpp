/*
 * Turns text into printable ASCII, so that a failed comparison shows line breaks, odd characters
 * and broken UTF-8. Both public functions first split the text into one readable piece per
 * character and then join the pieces, so positions and lengths in a message count characters, not
 * bytes or the signs of an escape.
 */
#include "readable_text.h"

#include <cstdio>
#include <vector>

namespace brevix::e2e {

namespace {

// One code point (or one stray byte) per element, in readable form.
std::vector<std::string> readable_characters(const std::string& utf8) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // The top bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A
        // continuation byte (0x80 to 0xBF) can't start a character and gives 0.
        const int length = byte < 0x80         ? 1
                           : (byte >> 5) == 6  ? 2
                           : (byte >> 4) == 14 ? 3
                           : (byte >> 3) == 30 ? 4
                                               : 0;
        // Also rules out a sequence cut off by the end of the text, so the loop below never reads
        // past it.
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= utf8.size();
        char32_t code = length == 1   ? byte
                        : length == 2 ? byte & 0x1F
                        : length == 3 ? byte & 0x0F
                                      : byte & 0x07;
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        char buffer[16];
        if (!valid) {
            std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
            out.emplace_back(buffer);
            // Steps over one byte only, so a good character right after a broken one is still
            // read.
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(length);
        if (code == '\n') {
            out.emplace_back("\\n");
        } else if (code == '\t') {
            out.emplace_back("\\t");
        } else if (code == '\\') {
            // Doubled, so that a typed backslash and "n" can't be mistaken for a line break.
            out.emplace_back("\\\\");
        } else if (code >= 0x20 && code < 0x7F) {
            out.emplace_back(1, static_cast<char>(code));
        } else {
            std::snprintf(buffer, sizeof buffer, "\\u{%X}", static_cast<unsigned>(code));
            out.emplace_back(buffer);
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& parts, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to && i < parts.size(); ++i) out += parts[i];
    return out;
}

}  // namespace

std::string readable(const std::string& utf8) {
    const auto parts = readable_characters(utf8);
    return joined(parts, 0, parts.size());
}

std::string describe_difference(const std::string& expected, const std::string& got) {
    const auto want = readable_characters(expected);
    const auto have = readable_characters(got);
    constexpr std::size_t kShort = 160;
    if (want.size() <= kShort && have.size() <= kShort)
        return "expected \"" + readable(expected) + "\"\n     got \"" + readable(got) + "\"";
    std::size_t first = 0;
    while (first < want.size() && first < have.size() && want[first] == have[first]) ++first;
    constexpr std::size_t kContext = 40;
    // Guards the unsigned subtraction: a difference at 100 shows pieces 60 to 139, one at 25
    // starts from 0.
    const std::size_t from = first > kContext ? first - kContext : 0;
    return "expected " + std::to_string(want.size()) + " characters, got " + std::to_string(have.size()) +
           "; first difference at character " + std::to_string(first) + ":\n  expected ...\"" +
           joined(want, from, first + kContext) + "\"...\n       got ...\"" +
           joined(have, from, first + kContext) + "\"...";
}

}  // namespace brevix::e2e
