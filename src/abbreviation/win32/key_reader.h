#pragma once
#include <windows.h>

#include <string>

#include "abbreviation/key_meaning.h"
#include "key_event.h"
#include "key_state.h"

namespace brevix::win32 {

// Turns low-level key events into characters with the layout of the program being typed into.
class KeyReader final {
public:
    KeyReader();

    KeyMeaning read(const KeyEvent& event, HKL layout);
    // Drops what belongs to the current word: a pending surrogate, a pending dead-key composition.
    void forget();

    const KeyState& state() const { return state_; }

private:
    KeyMeaning read_packet(std::uint32_t unit);
    KeyMeaning translate(const KeyEvent& event, HKL layout);
    KeyMeaning text(std::u32string chars);

    KeyState state_;
    char16_t high_surrogate_ = 0;
    // Set by a dead key: the program composes the next character itself, so the rest of this word
    // is not what the reader would see, and it must not fire.
    bool skip_word_ = false;
};

}  // namespace brevix::win32
