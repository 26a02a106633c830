/*
 * Maps case one code point at a time by fixed offsets within ranges, so a text keeps its length.
 * Each direction tries the Latin ranges, the alternating blocks, then Greek and Cyrillic, and
 * returns the character unchanged when none holds it. The text functions apply this to the whole
 * text or to its first letter or digit.
 */
#include "letter_case.h"

namespace brevix {

namespace {

bool in(char32_t ch, char32_t first, char32_t last) {
    return ch >= first && ch <= last;
}

// Blocks where upper and lower case alternate: upper on even code points when `upper_even`.
bool alternating_upper(char32_t ch, char32_t first, char32_t last, bool upper_even) {
    return in(ch, first, last) && ((ch % 2 == 0) == upper_even);
}
bool alternating_lower(char32_t ch, char32_t first, char32_t last, bool upper_even) {
    return in(ch, first, last) && ((ch % 2 == 0) != upper_even);
}

struct AlternatingBlock {
    char32_t first;
    char32_t last;
    bool upper_even;
};

// A pair is one code point apart here: 0x0139 is odd and upper, 0x013A its lower case. The gaps
// between blocks break the pattern; 0x0178, for one, pairs with 0x00FF and is handled on its own.
constexpr AlternatingBlock kAlternating[] = {
    {0x0100, 0x012F, true},  {0x0132, 0x0137, true}, {0x0139, 0x0148, false}, {0x014A, 0x0177, true},
    {0x0179, 0x017E, false}, {0x0460, 0x0481, true}, {0x048A, 0x04BF, true},
};

bool has_alpha_or_digit_shape(char32_t ch) {
    // A letter is recognised by having a counterpart in either direction.
    return in(ch, U'0', U'9') || to_lower_letter(ch) != ch || to_upper_letter(ch) != ch;
}

}  // namespace

char32_t to_lower_letter(char32_t ch) {
    if (in(ch, U'A', U'Z')) return ch + 0x20;
    // 0x00D7 is the multiplication sign, which sits among the letters.
    if (in(ch, 0x00C0, 0x00DE) && ch != 0x00D7) return ch + 0x20;
    if (ch == 0x0178) return 0x00FF;
    for (const auto& block : kAlternating) {
        if (alternating_upper(ch, block.first, block.last, block.upper_even)) return ch + 1;
    }
    if (in(ch, 0x0391, 0x03A9) && ch != 0x03A2) return ch + 0x20;
    if (ch == 0x0386) return 0x03AC;
    if (in(ch, 0x0388, 0x038A)) return ch + 0x25;
    if (ch == 0x038C) return 0x03CC;
    if (ch == 0x038E || ch == 0x038F) return ch + 0x3F;
    if (in(ch, 0x0410, 0x042F)) return ch + 0x20;
    if (in(ch, 0x0400, 0x040F)) return ch + 0x50;
    return ch;
}

char32_t to_upper_letter(char32_t ch) {
    if (in(ch, U'a', U'z')) return ch - 0x20;
    if (in(ch, 0x00E0, 0x00FE) && ch != 0x00F7) return ch - 0x20;
    if (ch == 0x00FF) return 0x0178;
    for (const auto& block : kAlternating) {
        if (alternating_lower(ch, block.first, block.last, block.upper_even)) return ch - 1;
    }
    // Final sigma shares its capital with 0x03C3. This must come before the range below, which
    // would turn it into 0x03A2, not a letter.
    if (ch == 0x03C2) return 0x03A3;
    if (in(ch, 0x03B1, 0x03C9)) return ch - 0x20;
    if (ch == 0x03AC) return 0x0386;
    if (in(ch, 0x03AD, 0x03AF)) return ch - 0x25;
    if (ch == 0x03CC) return 0x038C;
    if (ch == 0x03CD || ch == 0x03CE) return ch - 0x3F;
    if (in(ch, 0x0430, 0x044F)) return ch - 0x20;
    if (in(ch, 0x0450, 0x045F)) return ch - 0x50;
    return ch;
}

std::u32string to_lower_text(std::u32string text) {
    for (auto& ch : text) ch = to_lower_letter(ch);
    return text;
}

std::u32string to_upper_text(std::u32string text) {
    for (auto& ch : text) ch = to_upper_letter(ch);
    return text;
}

std::u32string capitalize_first(std::u32string text) {
    for (auto& ch : text) {
        // The search ends at a digit too: "(abc" becomes "(Abc", but "1st" stays as it is.
        if (has_alpha_or_digit_shape(ch)) {
            ch = to_upper_letter(ch);
            break;
        }
    }
    return text;
}

}  // namespace brevix
