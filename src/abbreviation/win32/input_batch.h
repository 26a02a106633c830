#pragma once
#include <windows.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "hook_procs.h"
#include "insert_choice.h"
#include "key_event.h"

namespace brevix::win32 {

// One SendInput batch that replaces a typed word: the held modifiers released, `erase` Backspaces,
// `text` (line breaks as Enter, tabs as Tab, everything else as UTF-16 units), the modifiers pressed
// again. Every event carries the injection tag.
std::vector<INPUT> build_input_batch(std::size_t erase, std::u32string_view text,
                                     const std::vector<WORD>& held_modifiers);

// Like build_input_batch, with the key that pastes in place of the text.
std::vector<INPUT> build_paste_batch(std::size_t erase, PasteKey key,
                                     const std::vector<WORD>& held_modifiers);

// `count` presses of one key (Left to move the caret back, Delete), the held modifiers released
// around them so that none turns the key into a chord. Tagged as build_input_batch's are.
std::vector<INPUT> build_key_batch(WORD vk, std::size_t count, const std::vector<WORD>& held_modifiers);

// The user's own key events held back while Brevix inserted a text, sent again as they came, with
// `tag` so that Brevix reads them as typing.
std::vector<INPUT> build_replay_batch(const std::vector<KeyEvent>& keys, ULONG_PTR tag);

// The user's mouse buttons held back meanwhile, pressed again where they were, with `tag`.
std::vector<INPUT> build_click_replay_batch(const std::vector<ClickEvent>& clicks, ULONG_PTR tag);

}  // namespace brevix::win32
