/*
 * Calls keyboard_hook and mouse_hook directly with hand-filled event structures and reads back
 * what they posted, so no hook is installed and no real input is needed. The fixture names the
 * test thread as the reader, and take_posted then pulls messages from that thread's own queue.
 * Between hold_user_keys(true) and hold_user_keys(false) button events arrive as kHeldClickMessage
 * instead of kClickMessage. The reader and the hold are set through free functions and outlive a
 * fixture, so each test must put them back.
 */
#include "hook_procs.h"

#include <gtest/gtest.h>

#include <optional>

#include "injection_tag.h"

namespace brevix::win32 {
namespace {

std::optional<MSG> take_posted() {
    MSG msg;
    // A window handle of -1 limits the search to messages posted to the thread itself, leaving
    // window messages alone. Each call removes one message, so an empty result means that nothing
    // more was posted.
    if (!PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE)) return std::nullopt;
    return msg;
}

class HookProcsTest : public ::testing::Test {
protected:
    void SetUp() override {
        MSG msg;
        // A thread has no message queue until it first calls such a function, and posting to it
        // fails before that. This peek creates the queue and removes nothing.
        PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        // Drops what an earlier test on this thread left behind, which would otherwise be taken
        // for this test's first message.
        while (take_posted()) {
        }
        set_hook_reader(GetCurrentThreadId());
    }
    void TearDown() override { set_hook_reader(0); }
};

TEST_F(HookProcsTest, PostsForeignKeysIntactAndSkipsOwnOnes) {
    KBDLLHOOKSTRUCT event{};
    event.vkCode = VK_RMENU;
    event.scanCode = 0x38;
    // Marked as injected but carrying another sender's extra info: the flag alone must not make
    // the hook skip a key.
    event.flags = LLKHF_UP | LLKHF_INJECTED | LLKHF_EXTENDED;
    event.dwExtraInfo = 12345;
    keyboard_hook(HC_ACTION, WM_KEYUP, reinterpret_cast<LPARAM>(&event));
    const auto posted = take_posted();
    ASSERT_TRUE(posted.has_value());
    ASSERT_EQ(posted->message, kKeyMessage);
    const KeyEvent read = unpack_key(posted->wParam, posted->lParam);
    EXPECT_EQ(read.vk, event.vkCode);
    EXPECT_EQ(read.scan, event.scanCode);
    EXPECT_EQ(read.flags, event.flags);
    EXPECT_TRUE(read.is_up());

    // A VK_PACKET carries a whole UTF-16 unit in its scan code.
    event = KBDLLHOOKSTRUCT{};
    event.vkCode = VK_PACKET;
    event.scanCode = 0xDE00;
    keyboard_hook(HC_ACTION, WM_KEYDOWN, reinterpret_cast<LPARAM>(&event));
    const auto packet = take_posted();
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(unpack_key(packet->wParam, packet->lParam).scan, 0xDE00u);

    // Only the tag differs from the event posted just before, so the tag alone accounts for the
    // silence.
    event.dwExtraInfo = kInjectionTag;
    keyboard_hook(HC_ACTION, WM_KEYDOWN, reinterpret_cast<LPARAM>(&event));
    EXPECT_FALSE(take_posted().has_value());
}

TEST_F(HookProcsTest, PostsButtonPressesButNotMoves) {
    MSLLHOOKSTRUCT event{};
    mouse_hook(HC_ACTION, WM_MOUSEMOVE, reinterpret_cast<LPARAM>(&event));
    mouse_hook(HC_ACTION, WM_LBUTTONUP, reinterpret_cast<LPARAM>(&event));
    EXPECT_FALSE(take_posted().has_value());
    for (UINT press : {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_NCLBUTTONDOWN}) {
        mouse_hook(HC_ACTION, press, reinterpret_cast<LPARAM>(&event));
        const auto posted = take_posted();
        ASSERT_TRUE(posted.has_value());
        EXPECT_EQ(posted->message, kClickMessage);
    }
}

// Every button, in a window's client area or outside it: a press is a click for the reader, and
// while keys are held both the press and the release are held, to go out again after the text.
TEST_F(HookProcsTest, EveryButtonsPressAndReleaseAreToldApartAndHeld) {
    struct Case {
        UINT message;
        bool down;
    };
    const Case cases[] = {
        {WM_LBUTTONDOWN, true},   {WM_LBUTTONUP, false},   {WM_RBUTTONDOWN, true},   {WM_RBUTTONUP, false},
        {WM_MBUTTONDOWN, true},   {WM_MBUTTONUP, false},   {WM_XBUTTONDOWN, true},   {WM_XBUTTONUP, false},
        {WM_NCLBUTTONDOWN, true}, {WM_NCLBUTTONUP, false}, {WM_NCRBUTTONDOWN, true}, {WM_NCRBUTTONUP, false},
        {WM_NCMBUTTONDOWN, true}, {WM_NCMBUTTONUP, false}, {WM_NCXBUTTONDOWN, true}, {WM_NCXBUTTONUP, false},
    };
    MSLLHOOKSTRUCT event{};
    // The hook structure keeps the X button in the high word: XBUTTON2 is 2, so mouseData is
    // 0x20000 and must unpack to 2. The same value goes with each message below, left button
    // included.
    event.mouseData = static_cast<DWORD>(XBUTTON2) << 16;
    event.pt = {120, 45};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ((ClickEvent{c.message, 0, {}}.is_down()), c.down);
        mouse_hook(HC_ACTION, c.message, reinterpret_cast<LPARAM>(&event));
        const auto posted = take_posted();
        EXPECT_EQ(posted.has_value(), c.down);
        if (posted) {
            EXPECT_EQ(posted->message, kClickMessage);
        }

        // The hold ends right after the call and before the assertions, because a failed ASSERT
        // leaves the test at once and would leave the hold on.
        hold_user_keys(true);
        mouse_hook(HC_ACTION, c.message, reinterpret_cast<LPARAM>(&event));
        hold_user_keys(false);
        const auto held = take_posted();
        ASSERT_TRUE(held.has_value());
        ASSERT_EQ(held->message, kHeldClickMessage);
        const ClickEvent click = unpack_click(held->wParam, held->lParam);
        EXPECT_EQ(click.message, c.message);
        EXPECT_EQ(click.button, XBUTTON2);
        EXPECT_EQ(click.at.x, 120);
        EXPECT_EQ(click.at.y, 45);
    }
    for (UINT other : {WM_MOUSEMOVE, WM_MOUSEWHEEL, WM_MOUSEHWHEEL}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(button_change(other).has_value());
        // Holding widens what is posted from presses to releases, but not to moves or wheel turns.
        hold_user_keys(true);
        mouse_hook(HC_ACTION, other, reinterpret_cast<LPARAM>(&event));
        hold_user_keys(false);
        EXPECT_FALSE(take_posted().has_value());
    }
}

}  // namespace
}  // namespace brevix::win32
