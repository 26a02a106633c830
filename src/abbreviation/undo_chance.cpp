/*
 * Remembers, after an expansion, how many steps lie on either side of the caret and which shortcut
 * to type back. offer opens the chance, on_key turns the next key into a TakeBack or closes it,
 * and end wipes the stored shortcut.
 */
#include "undo_chance.h"

#include <utility>

#include "placed_text.h"

namespace brevix {

// In a way the compiler may not drop.
void overwrite_typed(std::u32string& text) {
    // Brings spare capacity, where older characters may linger, within the loop's reach without
    // reallocating.
    text.resize(text.capacity());
    volatile char32_t* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
    text.clear();
}

UndoChance::TakeBack::~TakeBack() {
    overwrite_typed(type_back);
}

void UndoChance::offer(std::u32string_view text, std::size_t caret_back, std::u32string_view typed) {
    end();
    const std::size_t steps = caret_steps(text);
    if (typed.empty() || caret_back > steps) return;
    if (backspace_ == Backspace::kDelivered && caret_back == steps) return;
    open_ = true;
    before_caret_ = steps - caret_back;
    after_caret_ = caret_back;
    type_back_.reserve(typed.size());
    type_back_.assign(typed.substr(0, typed.size() - 1));
}

std::optional<UndoChance::TakeBack> UndoChance::on_key(Key key) {
    if (!open_ || key == Key::kModifier) return std::nullopt;
    std::optional<TakeBack> take_back;
    if (key == Key::kPlainBackspace) {
        take_back.emplace();
        // Ten steps with the caret three from the end give 7 Backspaces, or 6 after a delivered
        // one, and 3 Deletes. offer refused a zero here for kDelivered, so the subtraction cannot
        // wrap.
        take_back->backspaces = before_caret_ - (backspace_ == Backspace::kDelivered ? 1 : 0);
        take_back->deletes = after_caret_;
        take_back->type_back.reserve(type_back_.size());
        take_back->type_back.assign(type_back_);
    }
    end();
    return take_back;
}

void UndoChance::end() {
    open_ = false;
    before_caret_ = 0;
    after_caret_ = 0;
    overwrite_typed(type_back_);
}

}  // namespace brevix
