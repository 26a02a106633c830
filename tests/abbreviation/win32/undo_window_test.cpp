/*
 * Checks the short-lived chance to undo an expansion: open records the text, the caret and the
 * typed shortcut, and the next key either takes the chance or ends it. No window or keyboard is
 * involved.
 */
#include "undo_window.h"

#include <gtest/gtest.h>

namespace brevix::win32 {
namespace {

TEST(UndoWindow, CountsWhatToTakeOutOnEachSideOfTheCaret) {
    struct Case {
        std::u32string text;
        std::size_t caret_back;
        std::u32string typed;
        std::size_t before;
        std::size_t after;
        std::u32string typed_back;
    };
    // In the third row the caret stands 6 back, counting the line break as one: "!", the break and
    // "Bye " come after it, "Hi " before it, giving 3 and 6. The typed text comes back without its
    // ending key.
    const Case cases[] = {
        {U"12 Main St ", 0, U"addr ", 11, 0, U"addr"},
        // A line break is one character, written either way.
        {U"a\nb\r\nc\t", 0, U"Sig\t", 6, 0, U"Sig"},
        {U"Hi !\r\nBye ", 6, U"hi\n", 3, 6, U"hi"},
        {U"\U0001F642x ", 2, U"smile ", 1, 2, U"smile"},
        // A caret further back than the text stands at its start.
        {U"ab", 5, U"x ", 0, 2, U"x"},
        {U"", 0, U"", 0, 0, U""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        UndoWindow window;
        window.open(c.text, c.caret_back, c.typed);
        EXPECT_TRUE(window.is_open());
        const std::optional<Undo> undo = window.next_key(true);
        ASSERT_TRUE(undo.has_value());
        EXPECT_EQ(undo->before_caret, c.before);
        EXPECT_EQ(undo->after_caret, c.after);
        EXPECT_EQ(undo->typed_back, c.typed_back);
        EXPECT_FALSE(window.is_open());
        EXPECT_FALSE(window.next_key(true).has_value()) << "a chance is taken once";
    }
}

TEST(UndoWindow, AnyOtherKeyOrACloseEndsTheChance) {
    UndoWindow window;
    window.open(U"text ", 0, U"t ");
    // A false argument stands for some other key: it yields nothing and also closes the chance, so
    // the undo key that follows comes too late.
    EXPECT_FALSE(window.next_key(false).has_value());
    EXPECT_FALSE(window.next_key(true).has_value());

    window.open(U"text ", 0, U"t ");
    window.close();
    EXPECT_FALSE(window.next_key(true).has_value());

    // A newer expansion replaces the older chance.
    window.open(U"first ", 0, U"f ");
    window.open(U"second ", 0, U"s ");
    const std::optional<Undo> undo = window.next_key(true);
    ASSERT_TRUE(undo.has_value());
    EXPECT_EQ(undo->before_caret, 7u);
    EXPECT_EQ(undo->typed_back, U"s");
}

}  // namespace
}  // namespace brevix::win32
