#pragma once
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "abbreviation/key_meaning.h"
#include "abbreviation/service.h"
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

// Of keys not read yet, coming after those `state` has seen: how many go up to and with the first
// that ends a word, 0 when none does. A word ends with Space, Tab or Enter going down (may_end_word),
// or with a key that types a punctuation mark when `ends` lets those end a shortcut, with the layout
// and the modifiers pressed before it. The system's dead-key state is left as it is.
std::size_t word_end_among(const std::vector<KeyEvent>& keys, KeyState state, HKL layout, EndingKeySet ends);

}  // namespace brevix::win32
