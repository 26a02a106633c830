/*
 * Checks the functions that turn a Qt chord into the values an X key grab needs, with no X server
 * involved. A Qt key becomes a keysym; the keymap's modifier rows yield the masks for Alt, Super
 * and the locks; those masks turn Qt modifiers into an X mask and also expand into the list of
 * lock states. Each test runs a table of inputs and exact results.
 */
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "desktop/x11_key_mapping.h"

namespace brevix::x11 {
namespace {

TEST(X11KeyMapping, QtKeysBecomeTheKeysymsXNamesTheKeyBy) {
    struct Case {
        int key;
        KeySym keysym;
    };
    // Qt names a letter key by its capital and X by the small letter, 0x20 higher: Key_A is 0x41
    // and XK_a is 0x61. The accented letters follow the same rule, but multiply, ssharp and
    // ydiaeresis must stay as they are: 0xd7 plus 0x20 would turn multiply into the division sign.
    // Modifier keys alone and keys without a keysym give NoSymbol.
    const Case cases[] = {
        {Qt::Key_Space, XK_space},
        {Qt::Key_A, XK_a},
        {Qt::Key_Z, XK_z},
        {Qt::Key_0, XK_0},
        {Qt::Key_9, XK_9},
        {Qt::Key_F1, XK_F1},
        {Qt::Key_F12, XK_F12},
        {Qt::Key_F35, XK_F35},
        {Qt::Key_Exclam, XK_exclam},
        {Qt::Key_Comma, XK_comma},
        {Qt::Key_Slash, XK_slash},
        {Qt::Key_BracketLeft, XK_bracketleft},
        {Qt::Key_AsciiTilde, XK_asciitilde},
        {Qt::Key_Egrave, XK_egrave},
        {Qt::Key_THORN, XK_thorn},
        {Qt::Key_multiply, XK_multiply},
        {Qt::Key_ssharp, XK_ssharp},
        {Qt::Key_ydiaeresis, XK_ydiaeresis},
        {Qt::Key_Return, XK_Return},
        {Qt::Key_Escape, XK_Escape},
        {Qt::Key_PageUp, XK_Prior},
        {Qt::Key_Delete, XK_Delete},
        {Qt::Key_Shift, NoSymbol},
        {Qt::Key_Control, NoSymbol},
        {Qt::Key_Alt, NoSymbol},
        {Qt::Key_Meta, NoSymbol},
        {Qt::Key_unknown, NoSymbol},
        {0, NoSymbol},
        {Qt::Key_Launch0, NoSymbol},
        {0x7f, NoSymbol},
        {0x9f, NoSymbol},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keysym_for_qt_key(c.key), c.keysym) << "Qt key 0x" << std::hex << c.key;
}

TEST(X11KeyMapping, ModifierMasksComeFromWhereTheKeymapBindsThem) {
    using Keysyms = std::array<std::vector<KeySym>, 8>;
    struct Case {
        const char* name;
        Keysyms bound;
        ModifierMasks masks;
    };
    // Row i lists the keysyms bound to modifier bit 1 << i, so whatever sits in row 6,
    // Mod4MapIndex, gets Mod4Mask, 64.
    Keysyms usual;
    usual[ShiftMapIndex] = {XK_Shift_L, XK_Shift_R};
    usual[LockMapIndex] = {XK_Caps_Lock};
    usual[ControlMapIndex] = {XK_Control_L};
    usual[Mod1MapIndex] = {XK_Alt_L, XK_Meta_L};
    usual[Mod2MapIndex] = {XK_Num_Lock};
    usual[Mod4MapIndex] = {XK_Super_L, XK_Super_R, XK_Hyper_L};
    // Alt and Super trade places here and are bound by their right-hand keysyms only. The NoSymbol
    // in front of Alt_R is an empty slot, which must not end the search of that row.
    Keysyms moved;
    moved[Mod1MapIndex] = {XK_Super_R};
    moved[Mod3MapIndex] = {XK_Num_Lock};
    moved[Mod4MapIndex] = {NoSymbol, XK_Alt_R};
    moved[Mod5MapIndex] = {XK_Scroll_Lock};
    Keysyms alt_on_lock_rows;
    // Only Mod1..Mod5 can be Alt: a keysym listed under Control does not make Control the Alt key.
    alt_on_lock_rows[ControlMapIndex] = {XK_Alt_L};
    // Unbound modifiers fall back to Mod1 for Alt, Mod4 for Super and Mod2 for Num Lock, but
    // Scroll Lock falls back to 0, which means there is none.
    const Case cases[] = {
        {"usual", usual, {Mod1Mask, Mod4Mask, Mod2Mask, 0}},
        {"moved", moved, {Mod4Mask, Mod1Mask, Mod3Mask, Mod5Mask}},
        {"nothing bound", Keysyms{}, {Mod1Mask, Mod4Mask, Mod2Mask, 0}},
        {"alt under control", alt_on_lock_rows, {Mod1Mask, Mod4Mask, Mod2Mask, 0}},
    };
    for (const auto& c : cases) {
        const ModifierMasks masks = modifier_masks(c.bound);
        EXPECT_EQ(masks.alt, c.masks.alt) << c.name;
        EXPECT_EQ(masks.super, c.masks.super) << c.name;
        EXPECT_EQ(masks.num_lock, c.masks.num_lock) << c.name;
        EXPECT_EQ(masks.scroll_lock, c.masks.scroll_lock) << c.name;
    }
}

TEST(X11KeyMapping, QtModifiersUseTheMasksFoundForAltAndSuper) {
    // Alt and Super sit away from their usual rows, so a fixed Mod1 or Mod4 in the conversion
    // would fail.
    const ModifierMasks moved{Mod3Mask, Mod5Mask, Mod2Mask, 0};
    struct Case {
        Qt::KeyboardModifiers modifiers;
        unsigned mask;
    };
    const Case cases[] = {
        {Qt::NoModifier, 0},
        {Qt::ControlModifier, ControlMask},
        {Qt::ShiftModifier, ShiftMask},
        {Qt::AltModifier, Mod3Mask},
        {Qt::MetaModifier, Mod5Mask},
        {Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier,
         ControlMask | ShiftMask | Mod3Mask | Mod5Mask},
        {Qt::KeypadModifier | Qt::ControlModifier, ControlMask},
    };
    for (const auto& c : cases) EXPECT_EQ(x_modifiers(c.modifiers, moved), c.mask) << c.modifiers.toInt();
}

TEST(X11KeyMapping, LockCombinationsCoverEveryLockOnOrOffOnce) {
    struct Case {
        ModifierMasks masks;
        std::vector<unsigned> combinations;
    };
    // The order counts, because vectors compare element by element. Two locks give 4 combinations
    // and three give 8; a lock with mask 0 must add none, or entries would appear twice.
    const Case cases[] = {
        {{Mod1Mask, Mod4Mask, Mod2Mask, 0}, {0, LockMask, Mod2Mask, LockMask | Mod2Mask}},
        {{Mod1Mask, Mod4Mask, Mod2Mask, Mod5Mask},
         {0, LockMask, Mod2Mask, LockMask | Mod2Mask, Mod5Mask, LockMask | Mod5Mask, Mod2Mask | Mod5Mask,
          LockMask | Mod2Mask | Mod5Mask}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lock_combinations(c.masks), c.combinations);
        // The union of the lock bits equals the last combination listed: 2 | 16 = 18 without
        // Scroll Lock, and 146 with Mod5's 128 added.
        EXPECT_EQ(lock_mask(c.masks), LockMask | c.masks.num_lock | c.masks.scroll_lock);
    }
}

}  // namespace
}  // namespace brevix::x11
