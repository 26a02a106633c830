#pragma once
#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "keyboard_layout.h"

namespace brevix::x11 {

// A key event that reached Brevix's own keyboard grab.
struct HeldBackKey {
    bool press = false;
    std::uint8_t keycode = 0;
};

// What comes on the service's control connection: the keys typed while Brevix holds the keyboard
// (held back, to be sent on after the text; Escape is noted instead), and changes of the keymap.
class ControlEvents final {
public:
    using Report = std::function<void(const std::string&)>;

    // `layout` reads what the user types, `typing_layout` what Brevix sends through XTEST (one keymap
    // on a plain X server; XWayland keeps one per device). `sentinel`: the key that ends Brevix's own
    // bursts, never held back. `report` tells of a keymap that could not be read again.
    ControlEvents(Display* control, KeyboardLayout& layout, KeyboardLayout& typing_layout,
                  std::uint8_t sentinel, int xkb_event_base, Report report);

    // Reads what came: keys that reached Brevix's grab, keymap changes.
    void drain();
    // drain(), then reads the keymap again if it changed. Never while Brevix holds the server: that
    // goes over another connection, which would wait for the end of the grab for ever.
    void read();
    // Reads both keymaps again, as after a change.
    void reread_layouts();

    const std::vector<HeldBackKey>& held_back() const { return held_back_; }
    // A key was pressed while Brevix held the keyboard: the user typed on.
    bool key_pressed() const;
    bool escape_pressed() const { return escape_pressed_; }
    // The held-back keys were sent on: the next insertion starts afresh.
    void forget();
    // The first `count` held-back keys were sent on; the rest wait.
    void forget(std::size_t count);

private:
    Display* control_;
    KeyboardLayout& layout_;
    KeyboardLayout& typing_layout_;
    std::uint8_t sentinel_;
    int xkb_event_base_;
    Report report_;
    std::vector<HeldBackKey> held_back_;
    bool escape_pressed_ = false;
    bool layout_stale_ = false;
};

}  // namespace brevix::x11
