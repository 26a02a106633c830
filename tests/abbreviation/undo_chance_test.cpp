/*
 * Tests when a Backspace may undo a replacement and what must then be deleted and typed. A text is
 * offered to UndoChance with its caret position and the typed shortcut, then keys are passed to
 * on_key, which returns the counts to take back or nothing. The first table covers a Backspace
 * that has already reached the program, the last one a Backspace held back. The UTF-8 conversions
 * used to print and compare texts are tested here as well.
 */
#include "abbreviation/undo_chance.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "abbreviation/utf8.h"

namespace brevix {
namespace {

using Key = UndoChance::Key;

// With key set, the step is a key press and the other fields are ignored; without it, the step
// offers a text.
struct Step {
    // A text offered (with its caret and shortcut), or a key.
    std::optional<Key> key;
    std::u32string text;
    std::size_t caret_back = 0;
    std::u32string typed;
};

Step offer(std::u32string text, std::size_t caret_back, std::u32string typed) {
    return Step{std::nullopt, std::move(text), caret_back, std::move(typed)};
}
Step key(Key k) {
    return Step{k, {}, 0, {}};
}

// backspaces removes what stands before the caret and deletes what stands after it; type_back is
// the shortcut without its ending key.
struct Expected {
    std::size_t backspaces;
    std::size_t deletes;
    std::u32string type_back;
};

TEST(UndoChanceTest, OnlyAPlainBackspaceRightAfterTheTextTakesItBack) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // What the last key takes back; nothing when the chance was gone or never there.
        std::optional<Expected> taken;
    };
    // The user's Backspace has already removed one character, so "123 Main St " with its 12
    // characters needs 11 more. With the caret 6 back in the 11 characters of "Dear , bye\n", 5
    // stand before it: one is gone, 4 are left to backspace and 6 to delete forward.
    const Case cases[] = {
        {"backspace right after",
         {offer(U"123 Main St ", 0, U"addr "), key(Key::kPlainBackspace)},
         Expected{11, 0, U"addr"}},
        {"modifiers alone keep the chance",
         {offer(U"ok ", 0, U"k "), key(Key::kModifier), key(Key::kModifier), key(Key::kPlainBackspace)},
         Expected{2, 0, U"k"}},
        {"another key first",
         {offer(U"ok ", 0, U"k "), key(Key::kOther), key(Key::kPlainBackspace)},
         std::nullopt},
        {"only once",
         {offer(U"ok ", 0, U"k "), key(Key::kPlainBackspace), key(Key::kPlainBackspace)},
         std::nullopt},
        {"caret inside: the rest after it is deleted forward",
         {offer(U"Dear , bye\n", 6, U"dr\n"), key(Key::kPlainBackspace)},
         Expected{4, 6, U"dr"}},
        {"a line break written as CR LF is one character",
         {offer(U"a\r\nb ", 0, U"ab "), key(Key::kPlainBackspace)},
         Expected{3, 0, U"ab"}},
        {"caret before the whole text: the Backspace took someone else's character",
         {offer(U"xyz", 3, U"q "), key(Key::kPlainBackspace)},
         std::nullopt},
        {"nothing typed was replaced (a picked text)",
         {offer(U"hello", 0, U""), key(Key::kPlainBackspace)},
         std::nullopt},
        {"a newer text replaces the older chance",
         {offer(U"first ", 0, U"f "), offer(U"second ", 0, U"sec "), key(Key::kPlainBackspace)},
         Expected{6, 0, U"sec"}},
        {"no text offered", {key(Key::kPlainBackspace)}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UndoChance chance;
        std::optional<UndoChance::TakeBack> last;
        for (const Step& step : c.steps) {
            if (step.key) {
                // Each key overwrites the result of the one before, so the table judges the last
                // key alone. In "only once" the first Backspace does take the text back, and the
                // second must find nothing.
                last = chance.on_key(*step.key);
            } else {
                chance.offer(step.text, step.caret_back, step.typed);
            }
        }
        ASSERT_EQ(last.has_value(), c.taken.has_value());
        if (!last) continue;
        EXPECT_EQ(last->backspaces, c.taken->backspaces);
        EXPECT_EQ(last->deletes, c.taken->deletes);
        EXPECT_EQ(utf8_of(last->type_back), utf8_of(c.taken->type_back));
        // Taking the text back uses up the chance.
        EXPECT_FALSE(chance.open());
    }
}

TEST(UndoChanceTest, ClicksAndFocusChangesEndTheChance) {
    UndoChance chance;
    chance.offer(U"123 Main St ", 0, U"addr ");
    EXPECT_TRUE(chance.open());
    chance.end();
    EXPECT_FALSE(chance.open());
    EXPECT_FALSE(chance.on_key(Key::kPlainBackspace).has_value());
}

TEST(Utf8Test, DecodesCharactersAndReplacesBrokenBytes) {
    // Characters of two, three and four bytes.
    EXPECT_EQ(utf32_of("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"), U"café € 😀");
    EXPECT_EQ(utf32_of(utf8_of(U"Grüße 漢字")), U"Grüße 漢字");
    // A stray continuation byte, a cut-off character, an overlong "/" and a surrogate.
    EXPECT_EQ(utf32_of("a\x80z\xe2\x82"), U"a\uFFFDz\uFFFD\uFFFD");
    // Each byte of a broken sequence gets a replacement character of its own: two for the overlong
    // form, three for the surrogate.
    EXPECT_EQ(utf32_of("\xc0\xaf"), U"\uFFFD\uFFFD");
    EXPECT_EQ(utf32_of("\xed\xa0\x80"), U"\uFFFD\uFFFD\uFFFD");
}

// Where the backend holds the user's Backspace back (Windows' hook), all of the text is still there:
// the same counts with one Backspace more, and a caret left before the whole text is no obstacle.
TEST(UndoChanceTest, AHeldBackBackspaceLeavesAllOfTheTextToTakeOut) {
    struct Case {
        std::u32string text;
        std::size_t caret_back;
        std::u32string typed;
        Expected taken;
    };
    // No character is gone yet, so the whole text is counted: "a\nb\r\nc\t" is 6 with CR LF as
    // one. In "Hi !\r\nBye " 9 characters less a caret_back of 6 leave 3 to backspace. The emoji
    // counts as one character, and a caret before all of "(x) " gives 0 backspaces and 4 deletes.
    const Case cases[] = {
        {U"12 Main St ", 0, U"addr ", {11, 0, U"addr"}},
        {U"a\nb\r\nc\t", 0, U"Sig\t", {6, 0, U"Sig"}},
        {U"Hi !\r\nBye ", 6, U"hi\n", {3, 6, U"hi"}},
        {U"\U0001F642x ", 2, U"smile ", {1, 2, U"smile"}},
        {U"(x) ", 4, U"p ", {0, 4, U"p"}},
    };
    for (const Case& c : cases) {
        UndoChance held(UndoChance::Backspace::kHeld);
        held.offer(c.text, c.caret_back, c.typed);
        const std::optional<UndoChance::TakeBack> back = held.on_key(Key::kPlainBackspace);
        ASSERT_TRUE(back.has_value()) << utf8_of(c.text);
        EXPECT_EQ(back->backspaces, c.taken.backspaces) << utf8_of(c.text);
        EXPECT_EQ(back->deletes, c.taken.deletes) << utf8_of(c.text);
        EXPECT_EQ(back->type_back, c.taken.type_back);
    }
}

}  // namespace
}  // namespace brevix
