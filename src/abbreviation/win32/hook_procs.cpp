/*
 * Sorts the user's keyboard and mouse events into those that pass and those kept from their
 * program, and posts them, packed into message parameters, to the reader thread. Two flags steer
 * this: g_holding keeps back keys and clicks, g_undo_armed a single Backspace. The keyboard hook
 * turns holding on by itself at a key that may end a word, so the reader must call
 * hold_user_keys(false) once it has dealt with that key, or input stays held. unpack_key and
 * unpack_click undo the packing on the reader's side.
 */
#include "hook_procs.h"

#include <atomic>

#include "injection_tag.h"

namespace brevix::win32 {

namespace {

// Low-level hooks carry no user data; each hook thread keeps its reader here.
thread_local DWORD t_reader_thread = 0;
// Atomic because the hook callbacks share these flags with callers on other threads.
std::atomic<bool> g_holding{false};
std::atomic<bool> g_undo_armed{false};

}  // namespace

// Sets the id for the calling thread alone, so it has to run on the thread that installs the
// hooks, which is where Windows calls them.
void set_hook_reader(DWORD reader_thread) {
    t_reader_thread = reader_thread;
}

void hold_user_keys(bool on) {
    g_holding.store(on);
}

void arm_undo(bool on) {
    g_undo_armed.store(on);
}

LRESULT CALLBACK keyboard_hook(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION) {
        const auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam);
        if (event->dwExtraInfo != kInjectionTag) {
            // Key code in the low 16 bits, flags above it: a Backspace (0x08) going up (flag 0x80)
            // packs to 0x00800008.
            const WPARAM packed = (static_cast<WPARAM>(event->flags & 0xFF) << 16) | (event->vkCode & 0xFFFF);
            // Held keys sent again pass: they were typed before those held now.
            const bool hold = event->dwExtraInfo != kReplayTag && g_holding.load();
            if (hold) {
                PostThreadMessageW(t_reader_thread, kHeldKeyMessage, packed,
                                   static_cast<LPARAM>(event->scanCode));
                // A nonzero result keeps the key from its program. Returning here also leaves
                // g_undo_armed as it was.
                return 1;
            }
            // The order of the tests matters: a key going up must not disarm, while any key going
            // down must, so the exchange comes before the test for Backspace.
            if ((event->flags & LLKHF_UP) == 0 && g_undo_armed.exchange(false) && event->vkCode == VK_BACK) {
                PostThreadMessageW(t_reader_thread, kUndoKeyMessage, packed,
                                   static_cast<LPARAM>(event->scanCode));
                return 1;
            }
            // Before the post, so that the reader's letting go comes after it.
            if ((event->flags & LLKHF_UP) == 0 &&
                (event->vkCode == VK_SPACE || event->vkCode == VK_TAB || event->vkCode == VK_RETURN)) {
                g_holding.store(true);
            }
            PostThreadMessageW(t_reader_thread, kKeyMessage, packed, static_cast<LPARAM>(event->scanCode));
        }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

namespace {

constexpr MouseButton kMouseButtons[] = {
    {WM_LBUTTONDOWN, WM_NCLBUTTONDOWN, WM_LBUTTONUP, WM_NCLBUTTONUP, MOUSEEVENTF_LEFTDOWN,
     MOUSEEVENTF_LEFTUP},
    {WM_RBUTTONDOWN, WM_NCRBUTTONDOWN, WM_RBUTTONUP, WM_NCRBUTTONUP, MOUSEEVENTF_RIGHTDOWN,
     MOUSEEVENTF_RIGHTUP},
    {WM_MBUTTONDOWN, WM_NCMBUTTONDOWN, WM_MBUTTONUP, WM_NCMBUTTONUP, MOUSEEVENTF_MIDDLEDOWN,
     MOUSEEVENTF_MIDDLEUP},
    {WM_XBUTTONDOWN, WM_NCXBUTTONDOWN, WM_XBUTTONUP, WM_NCXBUTTONUP, MOUSEEVENTF_XDOWN, MOUSEEVENTF_XUP},
};

}  // namespace

// The button pointer in the result refers to the static table above and stays valid.
std::optional<ButtonChange> button_change(UINT message) {
    for (const MouseButton& button : kMouseButtons) {
        if (message == button.down || message == button.outside_down) return ButtonChange{&button, true};
        if (message == button.up || message == button.outside_up) return ButtonChange{&button, false};
    }
    return std::nullopt;
}

bool ClickEvent::is_down() const {
    const std::optional<ButtonChange> change = button_change(message);
    return change && change->down;
}

LRESULT CALLBACK mouse_hook(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION) {
        const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(lparam);
        const std::optional<ButtonChange> change = button_change(static_cast<UINT>(wparam));
        if (change && event->dwExtraInfo != kReplayTag) {
            const bool down = change->down;
            // Disarms on the press alone: the release of a button pressed earlier changes nothing.
            if (down) g_undo_armed.store(false);
            if (g_holding.load()) {
                const WPARAM packed =
                    (static_cast<WPARAM>(HIWORD(event->mouseData)) << 16) | (wparam & 0xFFFF);
                PostThreadMessageW(
                    t_reader_thread, kHeldClickMessage, packed,
                    MAKELPARAM(static_cast<WORD>(event->pt.x), static_cast<WORD>(event->pt.y)));
                return 1;
            }
            // Carries no position or button: it tells the reader only that a press went through.
            if (down) PostThreadMessageW(t_reader_thread, kClickMessage, 0, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

// Has to name the same keys as the test in keyboard_hook that starts the holding.
bool may_end_word(const KeyEvent& event) {
    return !event.is_up() && (event.vk == VK_SPACE || event.vk == VK_TAB || event.vk == VK_RETURN);
}

// Held keys and undo keys are packed the same way, so this reads them too.
KeyEvent unpack_key(WPARAM wparam, LPARAM lparam) {
    KeyEvent event;
    event.vk = static_cast<std::uint32_t>(wparam & 0xFFFF);
    event.flags = static_cast<std::uint32_t>((wparam >> 16) & 0xFF);
    event.scan = static_cast<std::uint32_t>(lparam);
    return event;
}

ClickEvent unpack_click(WPARAM wparam, LPARAM lparam) {
    ClickEvent click;
    click.message = static_cast<UINT>(wparam & 0xFFFF);
    click.button = static_cast<WORD>((wparam >> 16) & 0xFFFF);
    // Through short, so that positions left of or above the primary screen keep their sign: x = -5
    // travels as 0xFFFB and comes back as -5.
    click.at = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    return click;
}

}  // namespace brevix::win32
