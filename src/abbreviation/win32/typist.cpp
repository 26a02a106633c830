/*
 * Sends the whole replacement in a single SendInput call, so that no other input lands between its
 * events; an empty batch counts as success.
 */
#include "typist.h"

#include "input_batch.h"

namespace brevix::win32 {

bool type_replacement(std::size_t erase, std::u32string_view text, const std::vector<WORD>& held_modifiers) {
    std::vector<INPUT> batch = build_input_batch(erase, text, held_modifiers);
    if (batch.empty()) return true;
    const UINT sent = SendInput(static_cast<UINT>(batch.size()), batch.data(), sizeof(INPUT));
    return sent == batch.size();
}

}  // namespace brevix::win32
