#pragma once
#include <windows.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace brevix::win32 {

// One SendInput batch that replaces a typed word: the held modifiers released, `erase` Backspaces,
// `text` (line breaks as Enter, tabs as Tab, everything else as UTF-16 units), the modifiers pressed
// again. Every event carries the injection tag.
std::vector<INPUT> build_input_batch(std::size_t erase, std::u32string_view text,
                                     const std::vector<WORD>& held_modifiers);

}  // namespace brevix::win32
