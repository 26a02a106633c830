#pragma once
#include <windows.h>

#include <optional>

#include "key_event.h"

namespace brevix::win32 {

// Thread messages that the hooks post to the reading thread.
constexpr UINT kKeyMessage = WM_APP + 1;
constexpr UINT kClickMessage = WM_APP + 2;
// A key of the user's that the hook kept from its program while Brevix inserts a text.
constexpr UINT kHeldKeyMessage = WM_APP + 3;
// A Backspace that the hook kept from its program because it may take the last expansion out again.
constexpr UINT kUndoKeyMessage = WM_APP + 4;
// A mouse button of the user's that the hook kept from its program while Brevix inserts a text.
// (WM_APP + 5 is the service's own message for an insertion that waits.)
constexpr UINT kHeldClickMessage = WM_APP + 6;

// One mouse button: its messages in a window's client area and outside it, and the SendInput flags
// that press and release it.
struct MouseButton {
    UINT down;
    UINT outside_down;
    UINT up;
    UINT outside_up;
    DWORD press;
    DWORD release;
};
// Which button a message presses or releases; nothing for other messages (moves, the wheel).
struct ButtonChange {
    const MouseButton* button;
    bool down;
};
std::optional<ButtonChange> button_change(UINT message);

// A mouse button event as the hook saw it: its message (WM_LBUTTONDOWN...), the button's extra
// word (XBUTTON1/XBUTTON2) and where on the screen.
struct ClickEvent {
    UINT message = 0;
    WORD button = 0;
    POINT at{};
    bool is_down() const;
};

// The low-level hook callbacks. They only copy the event and post it to the reader that the calling
// thread names with `set_hook_reader`: Windows silently removes a hook that does not return within
// LowLevelHooksTimeout. Brevix's own input is not posted.
void set_hook_reader(DWORD reader_thread);
// While on, the user's keys do not reach their program: they are posted as kHeldKeyMessage, for
// the reader to send again once the text is in, so nothing the user types lands inside it. Keys
// sent again (tagged kReplayTag) pass, as they were typed before those held now. Mouse buttons are
// held the same way (kHeldClickMessage): a click that moved the focus while a piece of text was on
// its way would take the rest of that piece into the window clicked.
void hold_user_keys(bool on);
// Whether a key may end a word (Space, Tab, Enter going down). From such a key on, the hook holds
// the keys that follow until the reader has dealt with it (hold_user_keys(false)): a key typed
// right after it must not reach the program before the shortcut is erased.
bool may_end_word(const KeyEvent& event);
// While armed, the next key the user presses is looked at: a Backspace is kept from its program and
// posted as kUndoKeyMessage, so that what is taken out is exactly the expansion; any other key or a
// click disarms. The reader sends a Backspace that undoes nothing on again.
void arm_undo(bool on);
LRESULT CALLBACK keyboard_hook(int code, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK mouse_hook(int code, WPARAM wparam, LPARAM lparam);

// The key event that keyboard_hook posted as a kKeyMessage.
KeyEvent unpack_key(WPARAM wparam, LPARAM lparam);
// The click that mouse_hook posted as a kHeldClickMessage.
ClickEvent unpack_click(WPARAM wparam, LPARAM lparam);

}  // namespace brevix::win32
