/*
 * Turns a text with marks into the text to type and the number of caret steps back from its end to
 * the caret mark.
 */
#include "placed_text.h"

#include <optional>

#include "service.h"

namespace brevix {

std::size_t caret_steps(std::u32string_view text) {
    std::size_t steps = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "\r\n" pair is one step, counted at its '\n': "a\r\nb" gives 3.
        if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') continue;
        ++steps;
    }
    return steps;
}

PlacedText place_marks(std::u32string_view text, const std::function<std::u32string()>& clipboard) {
    PlacedText placed;
    placed.text.reserve(text.size());
    std::optional<std::u32string> pasted;
    std::optional<std::size_t> caret;
    for (const char32_t ch : text) {
        if (ch == kCaretMark) {
            // The first caret mark wins; later ones are only dropped.
            if (!caret) caret = placed.text.size();
        } else if (ch == kClipboardMark) {
            // The clipboard is read at the first mark that needs it, and once at most.
            if (!pasted) pasted = clipboard ? clipboard() : std::u32string();
            placed.text += *pasted;
        } else {
            placed.text.push_back(ch);
        }
    }
    if (caret) placed.caret_back = caret_steps(std::u32string_view(placed.text).substr(*caret));
    return placed;
}

}  // namespace brevix
