/*
 * Folds key events from the hook into a 256-byte array laid out as ToUnicodeEx reads it: the high
 * bit of a byte means down, the low bit toggled. Each accepted event changes the byte of one sided
 * key, and the generic Shift, Ctrl and Alt bytes are then worked out again from both sides. The
 * queries only read those bytes.
 */
#include "key_state.h"

namespace brevix::win32 {

namespace {

constexpr BYTE kDown = 0x80;
constexpr BYTE kToggled = 0x01;

constexpr WORD kModifiers[] = {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL,
                               VK_LMENU,  VK_RMENU,  VK_LWIN,     VK_RWIN};

// Some senders give the generic code; it is taken as the left key.
int sided(int vk) {
    switch (vk) {
        case VK_SHIFT:
            return VK_LSHIFT;
        case VK_CONTROL:
            return VK_LCONTROL;
        case VK_MENU:
            return VK_LMENU;
        default:
            return vk;
    }
}

}  // namespace

void KeyState::apply(const KeyEvent& event) {
    // VK_PACKET carries a character, not a key, and the other codes turned away here name no key,
    // so none may leave a byte marked down.
    if (event.vk == 0 || event.vk > 0xFE || event.vk == VK_PACKET) return;
    const int vk = sided(static_cast<int>(event.vk));
    const bool was_down = down(vk);
    if (event.is_up()) {
        set_down(vk, false);
    } else {
        // Toggle keys change on the first press, not on auto-repeat.
        if (!was_down && (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL)) {
            // The XOR leaves the down bit alone: a Caps Lock byte of 0x00 becomes 0x01 here, 0x81
            // once marked down, and 0x01 again on release.
            keys_[static_cast<std::size_t>(vk)] =
                static_cast<BYTE>(keys_[static_cast<std::size_t>(vk)] ^ kToggled);
        }
        set_down(vk, true);
    }
    // Taken from both sides, so letting go of left Shift while right Shift is held keeps VK_SHIFT
    // down.
    keys_[VK_SHIFT] = (down(VK_LSHIFT) || down(VK_RSHIFT)) ? kDown : BYTE{0};
    keys_[VK_CONTROL] = (down(VK_LCONTROL) || down(VK_RCONTROL)) ? kDown : BYTE{0};
    keys_[VK_MENU] = (down(VK_LMENU) || down(VK_RMENU)) ? kDown : BYTE{0};
}

void KeyState::set_caps_lock(bool on) {
    keys_[VK_CAPITAL] = static_cast<BYTE>((keys_[VK_CAPITAL] & ~kToggled) | (on ? kToggled : 0));
}

bool KeyState::shift() const {
    return down(VK_SHIFT);
}
bool KeyState::ctrl() const {
    return down(VK_CONTROL);
}
bool KeyState::alt() const {
    return down(VK_MENU);
}
bool KeyState::win() const {
    return down(VK_LWIN) || down(VK_RWIN);
}

std::vector<WORD> KeyState::held_modifiers() const {
    std::vector<WORD> held;
    for (WORD vk : kModifiers) {
        if (down(vk)) held.push_back(vk);
    }
    return held;
}

bool KeyState::down(int vk) const {
    return (keys_[static_cast<std::size_t>(vk)] & kDown) != 0;
}

void KeyState::set_down(int vk, bool on) {
    auto& key = keys_[static_cast<std::size_t>(vk)];
    key = static_cast<BYTE>(on ? (key | kDown) : (key & ~kDown));
}

}  // namespace brevix::win32
