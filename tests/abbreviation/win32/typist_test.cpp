/*
 * Calls type_replacement directly, without the service, and reads the result back from a real edit
 * window.
 */
#include "typist.h"

#include <gtest/gtest.h>

#include "edit_window.h"

namespace brevix::win32 {
namespace {

using testing::EditWindow;

TEST(Typist, TypesUnicodeAndSurrogatePairsExactly) {
    EditWindow window;
    ASSERT_TRUE(window.ready());
    const std::u32string text = U"h\u00e9llo w\u00f6rld \u20ac \U0001F600 \U0001D11E\u4e2d\nline two\tend";
    ASSERT_TRUE(type_replacement(0, text, {}));
    EXPECT_TRUE(window.wait_for_text(text));
}

TEST(Typist, ErasesTheTypedWordBeforeTyping) {
    EditWindow window;
    ASSERT_TRUE(window.ready());
    ASSERT_TRUE(type_replacement(0, U"keep addr ", {}));
    ASSERT_TRUE(window.wait_for_text(U"keep addr "));
    // The count 5 covers "addr " with its space, so "keep " stays and the new text follows it.
    ASSERT_TRUE(type_replacement(5, U"12 Main St\nSpringfield ", {}));
    EXPECT_TRUE(window.wait_for_text(U"keep 12 Main St\nSpringfield "));
}

}  // namespace
}  // namespace brevix::win32
