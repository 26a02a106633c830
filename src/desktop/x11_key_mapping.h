#pragma once
#include <Qt>
#include <array>
#include <vector>

// After Qt: X defines names Qt uses.
#include <X11/X.h>

namespace brevix::x11 {

// The keysym X names a Qt key by (a letter's lower-case one); NoSymbol when X has none.
KeySym keysym_for_qt_key(int qt_key);

// Where the keyboard's modifiers sit among X's eight. Alt and Super move between Mod1..Mod5 with the
// keymap; without a binding the usual place is assumed, except for Scroll Lock, often not mapped at all.
struct ModifierMasks {
    unsigned alt = Mod1Mask;
    unsigned super = Mod4Mask;
    unsigned num_lock = Mod2Mask;
    unsigned scroll_lock = 0;

    bool operator==(const ModifierMasks&) const = default;
};

// From the keysyms bound to each modifier, in X's order: Shift, Lock, Control, Mod1..Mod5.
ModifierMasks modifier_masks(const std::array<std::vector<KeySym>, 8>& keysyms);

// The X modifier mask of Qt's modifiers (Meta is the Super key); the keypad flag has no X counterpart.
unsigned x_modifiers(Qt::KeyboardModifiers modifiers, const ModifierMasks& masks);

// The modifiers a chord must not depend on: Caps Lock, Num Lock and Scroll Lock.
unsigned lock_mask(const ModifierMasks& masks);

// Every combination of the lock modifiers that may be on, none among them included, each once.
std::vector<unsigned> lock_combinations(const ModifierMasks& masks);

}  // namespace brevix::x11
