/*
 * Checks read_clipboard_text() on the in-memory clipboard: what it decodes from UTF-16 bytes, that
 * it leaves the entries as they were, and how it behaves when the clipboard holds no text or is
 * kept open by another program.
 */
#include "clipboard_text.h"

#include <gtest/gtest.h>

#include "fake_clipboard.h"

namespace brevix::win32 {
namespace {

using testing::FakeClipboard;

// Stores the low byte first and adds no terminating zero, so a case has to contain its own if it
// wants one.
Bytes utf16(std::u16string_view units) {
    Bytes out;
    for (char16_t unit : units) {
        out.push_back(static_cast<unsigned char>(unit & 0xFF));
        out.push_back(static_cast<unsigned char>(unit >> 8));
    }
    return out;
}

TEST(ClipboardText, ReadsTheTextUpToItsEndAndChangesNothing) {
    struct Case {
        std::u16string stored;
        std::u32string read;
    };
    // The count 16 in the first case keeps the zero inside the literal: 10 units of text, a zero,
    // "junk" and the final zero. Reading must stop at the first zero.
    const Case cases[] = {
        {std::u16string(u"two\r\nlines\0junk", 16), U"two\r\nlines"},
        {u"\U0001F642 \u00e9", U"\U0001F642 \u00e9"},
        // A lone half of a pair; no terminating zero at all.
        {u"a\xD800"
         u"b",
         U"a\uFFFDb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read.size());
        FakeClipboard clipboard;
        clipboard.copy({{CF_DIB, {1, 2, 3}}, {CF_UNICODETEXT, utf16(c.stored)}});
        const auto before = clipboard.entries;
        EXPECT_EQ(read_clipboard_text(clipboard, nullptr), c.read);
        EXPECT_FALSE(clipboard.is_open);
        ASSERT_EQ(clipboard.entries.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(clipboard.entries[i].bytes, before[i].bytes);
    }
}

TEST(ClipboardText, NoTextOrAClipboardKeptOpenGivesNothing) {
    FakeClipboard picture;
    picture.copy({{CF_DIB, {1, 2, 3}}});
    EXPECT_EQ(read_clipboard_text(picture, nullptr), U"");
    EXPECT_EQ(picture.entries.size(), 1u);

    FakeClipboard held;
    held.copy({{CF_UNICODETEXT, utf16(u"x")}});
    // Far more refusals than the reader may try, so it has to give up and return empty text.
    held.busy_opens = 1000;
    int waits = 0;
    EXPECT_EQ(read_clipboard_text(held, [&](std::chrono::milliseconds) { ++waits; }), U"");
    EXPECT_GT(waits, 0);
    EXPECT_LT(held.opens, 20) << "the user is not kept waiting";

    // Held for a moment only: read once it is let go.
    held.busy_opens = 2;
    // Reset so that the count covers this read alone: two refusals and one success make 3.
    held.opens = 0;
    EXPECT_EQ(read_clipboard_text(held, [](std::chrono::milliseconds) {}), U"x");
    EXPECT_EQ(held.opens, 3);
}

}  // namespace
}  // namespace brevix::win32
