#pragma once
#include <windows.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace brevix::win32 {

// Replaces a typed word in the focused program with one SendInput batch. Returns false when Windows
// inserted fewer events than asked, which is what happens when the target runs with higher rights.
bool type_replacement(std::size_t erase, std::u32string_view text, const std::vector<WORD>& held_modifiers);

}  // namespace brevix::win32
