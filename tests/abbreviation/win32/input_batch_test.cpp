/*
 * Checks the INPUT arrays built for typing text and for replaying held clicks, without sending
 * them. Order is the main point for keys: modifiers go up, Backspaces erase, the text follows, and
 * the modifiers come down again. Keyboard batches pass through events(), which reduces them to
 * comparable values and checks the tag on each entry.
 */
#include "input_batch.h"

#include <gtest/gtest.h>

#include "injection_tag.h"

namespace brevix::win32 {
namespace {

struct Event {
    WORD vk;
    WORD unit;
    bool up;
    bool operator==(const Event&) const = default;
};

// A Unicode entry keeps its UTF-16 unit, while for a virtual key the scan code is dropped as 0, so
// expected lists need not know the layout's scan codes.
std::vector<Event> events(const std::vector<INPUT>& batch) {
    std::vector<Event> out;
    for (const INPUT& input : batch) {
        EXPECT_EQ(input.type, static_cast<DWORD>(INPUT_KEYBOARD));
        EXPECT_EQ(input.ki.dwExtraInfo, kInjectionTag);
        const bool unicode = (input.ki.dwFlags & KEYEVENTF_UNICODE) != 0;
        out.push_back(
            {input.ki.wVk, unicode ? input.ki.wScan : WORD{0}, (input.ki.dwFlags & KEYEVENTF_KEYUP) != 0});
    }
    return out;
}

TEST(InputBatch, ReleasesModifiersErasesTypesAndRestores) {
    // U+1F600 lies beyond 16 bits and splits into 0xD83D and 0xDE00, each with its own press and
    // release. Modifiers must be up before the first Backspace, or the program would see Shift or
    // Alt chords.
    const auto batch = build_input_batch(2, U"a\U0001F600\n\t", {VK_LSHIFT, VK_RMENU});
    const std::vector<Event> expected = {
        {VK_LSHIFT, 0, true},  {VK_RMENU, 0, true},  // released first
        {VK_BACK, 0, false},   {VK_BACK, 0, true},   {VK_BACK, 0, false}, {VK_BACK, 0, true},
        {0, u'a', false},      {0, u'a', true},  // one unit
        {0, 0xD83D, false},    {0, 0xD83D, true},    {0, 0xDE00, false},  {0, 0xDE00, true},
        {VK_RETURN, 0, false}, {VK_RETURN, 0, true}, {VK_TAB, 0, false},  {VK_TAB, 0, true},
        {VK_LSHIFT, 0, false}, {VK_RMENU, 0, false},  // restored last
    };
    EXPECT_EQ(events(batch), expected);
    // Entry 1 is the release of Right Alt. Event has no field for this flag, so the raw entry is
    // checked.
    EXPECT_NE(batch[1].ki.dwFlags & KEYEVENTF_EXTENDEDKEY, 0u) << "Right Alt is an extended key";
}

TEST(InputBatch, WindowsLineEndIsOneBreakAndInvalidCodePointsAreDropped) {
    const auto batch = build_input_batch(0, U"x\r\ny\rz", {});
    std::vector<WORD> keys;
    for (const Event& e : events(batch)) {
        if (!e.up) keys.push_back(e.vk != 0 ? e.vk : e.unit);
    }
    EXPECT_EQ(keys, (std::vector<WORD>{u'x', VK_RETURN, u'y', VK_RETURN, u'z'}));

    // A lone surrogate and the first value past 0x10FFFF are dropped; only k is left, as one press
    // and one release, hence 2 entries.
    const char32_t invalid[] = {0xD800, 0x110000, U'k'};
    EXPECT_EQ(build_input_batch(0, std::u32string_view(invalid, 3), {}).size(), 2u);
}

// A held button goes out again as the same button going the same way, where it was.
TEST(InputBatch, ReplaysEachHeldButtonAsItWent) {
    struct Case {
        UINT message;
        DWORD flag;
        DWORD data;
    };
    const Case cases[] = {
        {WM_LBUTTONDOWN, MOUSEEVENTF_LEFTDOWN, 0},     {WM_NCLBUTTONUP, MOUSEEVENTF_LEFTUP, 0},
        {WM_RBUTTONUP, MOUSEEVENTF_RIGHTUP, 0},        {WM_NCRBUTTONDOWN, MOUSEEVENTF_RIGHTDOWN, 0},
        {WM_MBUTTONDOWN, MOUSEEVENTF_MIDDLEDOWN, 0},   {WM_NCMBUTTONUP, MOUSEEVENTF_MIDDLEUP, 0},
        {WM_XBUTTONDOWN, MOUSEEVENTF_XDOWN, XBUTTON1}, {WM_NCXBUTTONUP, MOUSEEVENTF_XUP, XBUTTON1},
    };
    // Absolute coordinates over the whole virtual desktop, so a replayed click can land on any
    // monitor wherever the pointer is now.
    constexpr DWORD kPlace = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // XBUTTON1 is passed in each case, yet only the X button messages may carry it into
        // mouseData; the others expect 0. The 77 shows that the caller's extra info is passed
        // through.
        const auto batch = build_click_replay_batch({ClickEvent{c.message, XBUTTON1, {10, 20}}}, 77);
        ASSERT_EQ(batch.size(), 1u);
        EXPECT_EQ(batch[0].type, static_cast<DWORD>(INPUT_MOUSE));
        EXPECT_EQ(batch[0].mi.dwFlags, kPlace | c.flag);
        EXPECT_EQ(batch[0].mi.mouseData, c.data);
        EXPECT_EQ(batch[0].mi.dwExtraInfo, 77u);
    }
}

}  // namespace
}  // namespace brevix::win32
