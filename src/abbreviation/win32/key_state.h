#pragma once
#include <windows.h>

#include <array>
#include <vector>

#include "key_event.h"

namespace brevix::win32 {

// The keyboard state as this process has seen it through the hook. ToUnicodeEx needs a full state
// array, and the thread state that GetKeyboardState returns never follows keys sent to other programs.
class KeyState final {
public:
    void apply(const KeyEvent& event);
    void set_caps_lock(bool on);

    bool shift() const;
    bool ctrl() const;
    bool alt() const;
    bool win() const;
    // Modifier keys that are down now, left and right told apart.
    std::vector<WORD> held_modifiers() const;
    const BYTE* bytes() const { return keys_.data(); }

private:
    bool down(int vk) const;
    void set_down(int vk, bool on);

    std::array<BYTE, 256> keys_{};
};

}  // namespace brevix::win32
