#pragma once
#include <string>

namespace brevix {

// What one key event means for the word being typed, in every backend: nothing (a modifier, a
// release), text (usually one character; several where a layout types them with one key), Backspace,
// or a break that starts a new word (navigation, a chord with Ctrl, Alt or Super).
struct KeyMeaning {
    enum class Kind { kNothing, kText, kBackspace, kReset };
    Kind kind = Kind::kNothing;
    std::u32string text;
};

}  // namespace brevix
