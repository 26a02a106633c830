/*
 * Translates Qt keys and modifiers into X keysyms and modifier masks, without talking to the X
 * server itself. modifier_masks() works out which modifier bits Alt, Super and the locks use from
 * keysyms the caller has read; x_modifiers(), lock_mask() and lock_combinations() then build on
 * its result, so it has to be refreshed when the keymap changes.
 */
#include "x11_key_mapping.h"

#include <X11/keysym.h>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace brevix::x11 {

namespace {

constexpr std::pair<int, KeySym> kNamedKeys[] = {
    {Qt::Key_Escape, XK_Escape},       {Qt::Key_Tab, XK_Tab},       {Qt::Key_Backtab, XK_ISO_Left_Tab},
    {Qt::Key_Backspace, XK_BackSpace}, {Qt::Key_Return, XK_Return}, {Qt::Key_Enter, XK_KP_Enter},
    {Qt::Key_Insert, XK_Insert},       {Qt::Key_Delete, XK_Delete}, {Qt::Key_Pause, XK_Pause},
    {Qt::Key_Print, XK_Print},         {Qt::Key_Home, XK_Home},     {Qt::Key_End, XK_End},
    {Qt::Key_Left, XK_Left},           {Qt::Key_Up, XK_Up},         {Qt::Key_Right, XK_Right},
    {Qt::Key_Down, XK_Down},           {Qt::Key_PageUp, XK_Prior},  {Qt::Key_PageDown, XK_Next},
    {Qt::Key_Menu, XK_Menu},
};

// The accented range has the multiplication sign, U+00D7, in its middle; it has no lower case and
// must keep its code.
bool is_latin1_capital(int key) {
    return (key >= Qt::Key_A && key <= Qt::Key_Z) ||
           (key >= Qt::Key_Agrave && key <= Qt::Key_THORN && key != Qt::Key_multiply);
}

// The first modifier, Mod1..Mod5, one of whose keys carries one of `wanted`.
unsigned mask_carrying(const std::array<std::vector<KeySym>, 8>& keysyms,
                       std::initializer_list<KeySym> wanted, unsigned otherwise) {
    // Shift, Lock and Control have fixed places and are not searched. The index is also the bit
    // number: Mod4 has index 6, and 1 << 6 is Mod4Mask.
    for (int modifier = Mod1MapIndex; modifier <= Mod5MapIndex; ++modifier) {
        const auto& bound = keysyms[static_cast<std::size_t>(modifier)];
        for (const KeySym symbol : wanted) {
            if (std::find(bound.begin(), bound.end(), symbol) != bound.end()) return 1u << modifier;
        }
    }
    return otherwise;
}

}  // namespace

KeySym keysym_for_qt_key(int qt_key) {
    // Qt and X both name Latin-1 keys by their code point.
    if (qt_key >= Qt::Key_Space && qt_key <= Qt::Key_ydiaeresis &&
        !(qt_key > Qt::Key_AsciiTilde && qt_key < Qt::Key_nobreakspace)) {
        // Lower case lies 0x20 above the capital throughout Latin-1: Key_A, 0x41, becomes 0x61.
        // The control codes between "~" and the no-break space are kept out of this branch and end
        // as NoSymbol.
        return static_cast<KeySym>(is_latin1_capital(qt_key) ? qt_key + 0x20 : qt_key);
    }
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F35)
        return XK_F1 + static_cast<KeySym>(qt_key - Qt::Key_F1);
    for (const auto& [key, symbol] : kNamedKeys) {
        if (key == qt_key) return symbol;
    }
    return NoSymbol;
}

ModifierMasks modifier_masks(const std::array<std::vector<KeySym>, 8>& keysyms) {
    const ModifierMasks usual;
    ModifierMasks masks;
    masks.alt = mask_carrying(keysyms, {XK_Alt_L, XK_Alt_R}, usual.alt);
    masks.super = mask_carrying(keysyms, {XK_Super_L, XK_Super_R}, usual.super);
    masks.num_lock = mask_carrying(keysyms, {XK_Num_Lock}, usual.num_lock);
    masks.scroll_lock = mask_carrying(keysyms, {XK_Scroll_Lock}, usual.scroll_lock);
    return masks;
}

unsigned x_modifiers(Qt::KeyboardModifiers modifiers, const ModifierMasks& masks) {
    unsigned mask = 0;
    if (modifiers & Qt::ShiftModifier) mask |= ShiftMask;
    if (modifiers & Qt::ControlModifier) mask |= ControlMask;
    if (modifiers & Qt::AltModifier) mask |= masks.alt;
    if (modifiers & Qt::MetaModifier) mask |= masks.super;
    return mask;
}

unsigned lock_mask(const ModifierMasks& masks) {
    return LockMask | masks.num_lock | masks.scroll_lock;
}

std::vector<unsigned> lock_combinations(const ModifierMasks& masks) {
    const unsigned locks[] = {LockMask, masks.num_lock, masks.scroll_lock};
    std::vector<unsigned> combinations;
    // Each bit of `subset` switches one lock on. A lock with mask 0, or two locks sharing a
    // modifier, makes subsets coincide, hence the search before adding. With the default masks (2,
    // 16 and 0) the result is 0, 2, 16, 18.
    for (unsigned subset = 0; subset < 8; ++subset) {
        unsigned combination = 0;
        for (unsigned i = 0; i < 3; ++i) {
            if (subset & (1u << i)) combination |= locks[i];
        }
        if (std::find(combinations.begin(), combinations.end(), combination) == combinations.end()) {
            combinations.push_back(combination);
        }
    }
    return combinations;
}

}  // namespace brevix::x11
