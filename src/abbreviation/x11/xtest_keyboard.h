#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <optional>

namespace brevix::x11 {

// The id of the slave keyboard through which XTEST key events reach the core keyboard; none when
// the server lacks XInput 2. Its keymap need not be the core keyboard's: under XWayland the core
// keymap follows whichever device typed last, and the compositor's keyboard has a keymap of its own.
std::optional<std::int32_t> xtest_keyboard_device(Display* display);

// Gives the XTEST keyboard `device` the core keyboard's keymap (keys, types, actions, modifiers), so
// that a keycode sent through it means what it means on the keyboard the user typed with, whichever
// of the two keymaps a program reads it with.
bool give_core_keymap(Display* display, std::int32_t device);

}  // namespace brevix::x11
