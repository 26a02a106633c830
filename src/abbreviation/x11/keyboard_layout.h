#pragma once
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "abbreviation/key_meaning.h"
#include "base/result.h"
#include "x_handles.h"

namespace brevix::x11 {

// A key to press, with the core modifier bits that select the wanted level.
struct KeyStroke {
    std::uint8_t keycode = 0;
    unsigned modifiers = 0;
};

// The keyboard as xkbcommon reads it from the server: turns observed key events into text with the
// real layout (Shift, Caps Lock, level 3, layout groups, dead keys), and finds the key for a character.
// A keycode means a key only on one device: the core keyboard's keymap is that of the device that
// typed last, so what is sent through XTEST is looked up in the XTEST device's own keymap.
class KeyboardLayout final {
public:
    static constexpr std::int32_t kCoreKeyboard = -1;

    static Result<std::unique_ptr<KeyboardLayout>> connect(const std::string& display_name,
                                                           std::int32_t device = kCoreKeyboard);

    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    // Reads the keymap again after the server's mapping changed.
    bool refresh();

    // The XKB id of the device whose keymap this is.
    std::int32_t device() const { return device_; }

    KeyMeaning translate(std::uint8_t keycode, std::uint16_t state);
    // Forgets a half-entered dead-key sequence.
    void reset_compose();

    // A key that types `ch` in layout `group` without Control, Alt, Super or Lock; keycodes in
    // `reserved` (the ones this service rebinds) never count.
    std::optional<KeyStroke> stroke_for(char32_t ch, unsigned group);
    std::optional<KeyStroke> stroke_for_keysym(xkb_keysym_t keysym, unsigned group);
    // The symbol of each keycode without modifiers in the first layout group, NoSymbol where none.
    const std::vector<xkb_keysym_t>& base_keysyms() const { return base_keysyms_; }
    // Keycodes with a level, in any layout group, that types a character `wanted` takes (Enter as
    // '\n', Tab as '\t').
    std::bitset<256> keys_typing(const std::function<bool(char32_t)>& wanted) const;
    // Keycodes that carry no symbol at all in the current keymap.
    std::vector<std::uint8_t> unused_keycodes() const;
    void set_reserved(std::vector<std::uint8_t> reserved);

private:
    KeyboardLayout() = default;
    void build_strokes(unsigned group);
    // 0 for the main block, more for keys farther from it; the lower wins when several keys type the
    // same character.
    int key_rank(xkb_keycode_t keycode) const;

    XcbConnection connection_;
    XkbContext context_;
    std::int32_t device_ = -1;
    XkbKeymap keymap_;
    XkbState state_;
    XkbComposeTable compose_table_;
    XkbComposeState compose_;
    std::vector<std::uint8_t> reserved_;
    std::vector<xkb_keysym_t> base_keysyms_;

    struct Strokes {
        std::unordered_map<char32_t, KeyStroke> by_char;
        std::unordered_map<xkb_keysym_t, KeyStroke> by_keysym;
    };
    std::unordered_map<unsigned, Strokes> strokes_;
};

}  // namespace brevix::x11
