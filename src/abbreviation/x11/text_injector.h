#pragma once
#include <X11/Xlib.h>

#include <bitset>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_rules.h"
#include "base/result.h"
#include "deadlines.h"
#include "keyboard_layout.h"

namespace brevix::x11 {

// The XTest delay, in milliseconds, for a press of `keycode` right after a release of `last_release`
// (0 when none came before): `repeat_delay` when the two would look like the server's own key repeat.
unsigned long press_delay(std::uint8_t last_release, std::uint8_t keycode,
                          std::chrono::milliseconds repeat_delay);

// Sends keys to whatever window has the focus with XTest. A typed insertion goes
// begin(), erase(), type() or paste_key(), end(), mark_end(); the caller decides where the gaps go.
// Characters the keymap lacks are typed on spare keycodes bound for the moment. The bindings are
// restored late, because clients translate keys they have not read yet with the newest mapping.
class TextInjector final {
public:
    using Clock = std::chrono::steady_clock;

    TextInjector(Display* display, KeyboardLayout& layout, std::uint8_t sentinel,
                 std::vector<std::uint8_t> spares, const Deadlines& deadlines = {});

    // How far apart the same key pressed twice in a row is sent, for the program typed into now.
    void set_repeat_delay(std::chrono::milliseconds delay) { repeat_delay_ = delay; }
    // Reads which keys are down, the layout group and Caps Lock, sending nothing.
    void read_keyboard();
    // Reads the keyboard and lets go of the modifiers the user holds and of Caps Lock.
    void begin();
    // Whether every character of `text` has a key of its own in the current layout, so that typing it
    // needs no spare keycode. Valid after read_keyboard().
    bool on_keymap(std::u32string_view text);
    bool erase(std::size_t count);
    // Deletes `count` characters after the caret.
    bool erase_forward(std::size_t count);
    // Moves the caret `count` characters back.
    bool move_left(std::size_t count);
    // Returns how many characters could not be typed (no key could be lent for them); fails when the
    // server refused a keymap change, and then nothing more is typed.
    Result<std::size_t> type(std::u32string_view text);
    bool paste_key(PasteKey key);
    // The key, and the modifiers beyond those pressed with it, that give `keysym` (what `keycode` meant
    // on the keyboard it was typed on) on the device the keys are sent through. Valid after
    // read_keyboard().
    KeyStroke replay_stroke(std::uint8_t keycode, std::uint32_t keysym);
    // The key that sets modifier `bit` on that device; 0 when none does.
    std::uint8_t modifier_key(int bit) const { return modifier_keys_[bit]; }
    // Presses the user's modifiers again and locks Caps Lock again where it was.
    void end();
    // Presses and releases the sentinel, which ends what RECORD must not take for typing, and waits
    // until the server has handled everything sent.
    void mark_end();

    std::optional<Clock::time_point> next_restore() const;
    void restore_due(Clock::time_point now);
    // Restores every binding, waiting at most `longest` for the last one to have been read.
    void restore_all(std::chrono::milliseconds longest);

private:
    struct Spare {
        std::uint8_t keycode = 0;
        char32_t bound = 0;
        bool in_use = false;
        Clock::time_point last_used{};
        Clock::time_point restore_at{};
    };
    struct Step {
        enum class Kind { kStroke, kSpare, kSkip };
        Kind kind = Kind::kSkip;
        KeyStroke stroke;
        std::size_t spare = 0;
    };

    void read_modifier_keys();
    std::optional<KeyStroke> stroke_for(char32_t ch);
    std::optional<std::size_t> spare_for(char32_t ch, std::vector<bool>& taken);
    void bind(Spare& spare, char32_t ch);
    void unbind(Spare& spare);
    void set_modifiers(unsigned modifiers);
    // Sends one key event, keeping a press right after a release of the same key apart from it.
    void fake(std::uint8_t keycode, bool press);
    void tap(std::uint8_t keycode);
    // Presses the key that types `keysym` `count` times; false when the layout has none.
    bool tap_keysym(std::uint32_t keysym, std::size_t count);

    Display* display_;
    KeyboardLayout& layout_;
    Deadlines deadlines_;
    std::chrono::milliseconds repeat_delay_{0};
    std::uint8_t sentinel_;
    std::vector<Spare> spares_;
    std::uint8_t modifier_keys_[8] = {};
    std::vector<std::uint8_t> held_modifiers_;
    std::bitset<256> down_;
    unsigned pressed_modifiers_ = 0;
    unsigned group_ = 0;
    bool caps_locked_ = false;
    // The key of the last event sent when it was a release, otherwise 0.
    std::uint8_t last_release_ = 0;
};

}  // namespace brevix::x11
