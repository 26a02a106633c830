#pragma once
#include <string>

namespace brevix {

// Simple one-to-one case mapping for Latin (Basic, Latin-1, Extended-A), Greek and Cyrillic letters,
// independent of the C locale. Characters outside those blocks, and letters whose case pair is not a
// single character (such as "ß"), are treated as having no case and map to themselves.
char32_t to_lower_letter(char32_t ch);
char32_t to_upper_letter(char32_t ch);

std::u32string to_lower_text(std::u32string text);
std::u32string to_upper_text(std::u32string text);
// Upper-cases the first letter or digit of `text` when it is a letter with a case.
std::u32string capitalize_first(std::u32string text);

}  // namespace brevix
