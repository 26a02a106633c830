/*
 * Checks how place_marks turns a text with marks into the text to type and caret_back, the number
 * of characters the caret must move back from the end.
 */
#include "abbreviation/placed_text.h"

#include <gtest/gtest.h>

#include "abbreviation/service.h"

namespace brevix {
namespace {

const std::u32string kCaret(1, kCaretMark);
const std::u32string kClip(1, kClipboardMark);

TEST(PlacedTextTest, ResolvesCaretAndClipboardMarks) {
    struct Case {
        std::u32string text;
        std::u32string clipboard;
        std::u32string placed;
        std::size_t caret_back;
    };
    // Clipboard text after the caret counts towards caret_back, and CR LF counts as one step: ")",
    // the line break and "end " make 1 + 1 + 4 = 6.
    const Case cases[] = {
        {U"plain", U"", U"plain", 0},
        {U"Dear " + kCaret + U",\n", U"", U"Dear ,\n", 2},
        {U"(" + kCaret + U")\r\nend ", U"", U"()\r\nend ", 6},
        {U"a" + kCaret + U"b" + kCaret + U"c", U"", U"abc", 2},
        {U"[" + kClip + U"] " + kCaret + kClip, U"x\u20ac", U"[x\u20ac] x\u20ac", 2},
        {U"was: " + kClip + U" ", U"", U"was:  ", 0},
        // Marks inside the clipboard's own text are its characters, not marks.
        {kCaret + kClip, kClip + U"z", kClip + U"z", 2},
        {kCaret, U"", U"", 0},
    };
    for (const Case& c : cases) {
        int asked = 0;
        const PlacedText placed = place_marks(c.text, [&] {
            ++asked;
            return c.clipboard;
        });
        EXPECT_EQ(placed.text, c.placed);
        EXPECT_EQ(placed.caret_back, c.caret_back);
        // The clipboard is asked for once however many marks the text has, and not at all without
        // one.
        EXPECT_EQ(asked, c.text.find(kClipboardMark) == std::u32string::npos ? 0 : 1);
    }
}

}  // namespace
}  // namespace brevix
