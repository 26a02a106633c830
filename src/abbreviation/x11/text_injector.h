#pragma once
#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "keyboard_layout.h"

namespace brevix::x11 {

// Types into whatever window has the focus with XTest: Backspace for the shortcut, then the text.
// Characters the keymap lacks are typed by binding spare keycodes for the moment; the bindings are
// restored late, because clients translate keys they have not read yet with the newest mapping.
class TextInjector final {
public:
    using Clock = std::chrono::steady_clock;

    TextInjector(Display* display, KeyboardLayout& layout, std::uint8_t sentinel,
                 std::vector<std::uint8_t> spares);

    // Sends one burst ending in a press and release of the sentinel keycode, and waits until the server
    // has it. Returns how many characters of `text` could not be typed.
    std::size_t type(std::size_t erase, const std::u32string& text);

    std::optional<Clock::time_point> next_restore() const;
    void restore_due(Clock::time_point now);
    // Waits until the last bound key has had time to be read, then restores every binding.
    void restore_all();

private:
    struct Spare {
        std::uint8_t keycode = 0;
        char32_t bound = 0;
        bool in_use = false;
        Clock::time_point last_used{};
    };
    struct Step {
        enum class Kind { kStroke, kSpare, kSkip };
        Kind kind = Kind::kSkip;
        KeyStroke stroke;
        std::size_t spare = 0;
    };

    void read_modifier_keys();
    std::optional<KeyStroke> stroke_for(char32_t ch, unsigned group);
    std::optional<std::size_t> spare_for(char32_t ch, std::vector<bool>& taken);
    void bind(Spare& spare, char32_t ch);
    void unbind(Spare& spare);
    void set_modifiers(unsigned modifiers);
    void tap(std::uint8_t keycode);

    Display* display_;
    KeyboardLayout& layout_;
    std::uint8_t sentinel_;
    std::vector<Spare> spares_;
    std::uint8_t modifier_keys_[8] = {};
    std::vector<std::uint8_t> held_modifiers_;
    unsigned pressed_modifiers_ = 0;
};

}  // namespace brevix::x11
