/*
 * Turns key events into the text they mean, and finds the key stroke that produces a given
 * character or keysym. connect opens an xcb connection and loads the keymap through refresh, which
 * can be called again when the layout changes. translate runs keys through the xkb state and a
 * compose state that remembers earlier keys, so it must see presses in the order they were typed.
 * The opposite direction uses tables built per layout group on first request; refresh and
 * set_reserved drop them, since they depend on both the keymap and the reserved keys.
 */
#include "keyboard_layout.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <string_view>

namespace brevix::x11 {

namespace {

// Bits of the core modifier mask, as they stand in the low byte of an event's state.
constexpr unsigned kShift = 1u << 0;
constexpr unsigned kControl = 1u << 2;
constexpr unsigned kMod1 = 1u << 3;  // Alt
constexpr unsigned kMod4 = 1u << 6;  // Super
// A key pressed with one of these is taken as a command to the program, not as text.
constexpr unsigned kChordModifiers = kControl | kMod1 | kMod4;
// Shift and the level 3 / level 5 shifts (Mod5, Mod3) only pick a level.
constexpr unsigned kLevelModifiers = kShift | (1u << 5) | (1u << 7);

// The first range runs from Shift through Caps Lock, Alt and Super to Hyper; the second holds the
// ISO level and group shifts, AltGr among them. These keys have no character, so without this test
// translate would answer a lone Shift with kReset.
bool is_modifier_keysym(xkb_keysym_t sym) {
    return (sym >= XKB_KEY_Shift_L && sym <= XKB_KEY_Hyper_R) ||
           (sym >= XKB_KEY_ISO_Lock && sym <= XKB_KEY_ISO_Last_Group_Lock) || sym == XKB_KEY_Mode_switch ||
           sym == XKB_KEY_Num_Lock || sym == XKB_KEY_Scroll_Lock;
}

bool is_keypad_keysym(xkb_keysym_t sym) {
    return sym >= XKB_KEY_KP_Space && sym <= XKB_KEY_KP_Equal;
}

// Gives the character only if the text holds exactly one; empty or malformed text gives nullopt.
// The lead byte tells how many continuation bytes follow, each adding six bits: C3 A9 starts with
// 3, and 3 << 6 | 0x29 makes E9, "é". A string cut short stops at its terminator, which is no
// continuation byte.
std::optional<char32_t> decode_single_utf8(const char* text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    if (!s[0]) return std::nullopt;
    char32_t ch = 0;
    int extra = 0;
    if (s[0] < 0x80) {
        ch = s[0];
    } else if ((s[0] & 0xE0) == 0xC0) {
        ch = s[0] & 0x1F;
        extra = 1;
    } else if ((s[0] & 0xF0) == 0xE0) {
        ch = s[0] & 0x0F;
        extra = 2;
    } else if ((s[0] & 0xF8) == 0xF0) {
        ch = s[0] & 0x07;
        extra = 3;
    } else {
        return std::nullopt;
    }
    for (int i = 1; i <= extra; ++i) {
        if ((s[i] & 0xC0) != 0x80) return std::nullopt;
        ch = (ch << 6) | (s[i] & 0x3F);
    }
    // A composed sequence of several characters is not one keystroke's text.
    if (s[extra + 1]) return std::nullopt;
    return ch;
}

// Indexed by keycode, with the first layout's unshifted symbol. Keys without one, or with several
// symbols on that level, stay XKB_KEY_NoSymbol.
std::vector<xkb_keysym_t> read_base_keysyms(xkb_keymap* keymap) {
    std::vector<xkb_keysym_t> keysyms(256, XKB_KEY_NoSymbol);
    // X keycodes run from 8 to 255, while an xkb keymap may declare a wider range; the clamp keeps
    // the index inside the vector.
    const xkb_keycode_t first = std::max<xkb_keycode_t>(xkb_keymap_min_keycode(keymap), 8);
    const xkb_keycode_t last = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap), 255);
    for (xkb_keycode_t keycode = first; keycode <= last; ++keycode) {
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, 0, &syms) == 1) keysyms[keycode] = syms[0];
    }
    return keysyms;
}

// The first variable that is set and not empty wins, in the usual locale order: LC_ALL overrides
// LC_CTYPE, which overrides LANG.
const char* compose_locale() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "C";
}

}  // namespace

Result<std::unique_ptr<KeyboardLayout>> KeyboardLayout::connect(const std::string& display_name,
                                                                std::int32_t device) {
    std::unique_ptr<KeyboardLayout> layout(new KeyboardLayout);
    layout->connection_.reset(xcb_connect(display_name.c_str(), nullptr));
    xcb_connection_t* connection = layout->connection_.get();
    if (xcb_connection_has_error(connection))
        return fail("Cannot connect to the X display \"" + display_name + "\".");
    if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr,
                                     nullptr)) {
        return fail(
            "The X server lacks the XKEYBOARD extension, which is needed to read the keyboard layout.");
    }
    layout->context_.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    layout->device_ = device == kCoreKeyboard ? xkb_x11_get_core_keyboard_device_id(connection) : device;
    // The order matters: refresh needs the context and a valid device id, and the id lookup
    // reports failure as a negative number.
    if (!layout->context_ || layout->device_ < 0 || !layout->refresh())
        return fail("The keyboard layout of the X server could not be read.");
    layout->compose_table_.reset(xkb_compose_table_new_from_locale(layout->context_.get(), compose_locale(),
                                                                   XKB_COMPOSE_COMPILE_NO_FLAGS));
    // A locale without a compose table is no error: translate then skips composing, and dead keys
    // yield no accented characters.
    if (layout->compose_table_) {
        layout->compose_.reset(
            xkb_compose_state_new(layout->compose_table_.get(), XKB_COMPOSE_STATE_NO_FLAGS));
    }
    return layout;
}

// Keymap and state are both created before any member changes, so a failed refresh leaves the
// previous layout in use.
bool KeyboardLayout::refresh() {
    XkbKeymap keymap(xkb_x11_keymap_new_from_device(context_.get(), connection_.get(), device_,
                                                    XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return false;
    XkbState state(xkb_state_new(keymap.get()));
    if (!state) return false;
    base_keysyms_ = read_base_keysyms(keymap.get());
    state_ = std::move(state);
    keymap_ = std::move(keymap);
    strokes_.clear();
    return true;
}

void KeyboardLayout::reset_compose() {
    if (compose_) xkb_compose_state_reset(compose_.get());
}

KeyMeaning KeyboardLayout::translate(std::uint8_t keycode, std::uint16_t state) {
    const unsigned modifiers = state & 0xff;
    // Bits 13 and 14 carry the group: a state of 0x2001 is Shift (0x01) in group 1, the second
    // layout.
    const unsigned group = (state >> 13) & 0x3;
    // The event's own modifiers and group replace the whole state each time, so no key releases
    // need to be tracked and a missed event cannot leave a modifier stuck.
    xkb_state_update_mask(state_.get(), modifiers, 0, 0, 0, 0, group);
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(state_.get(), keycode);
    if (sym == XKB_KEY_NoSymbol || is_modifier_keysym(sym)) return {};
    // Tested after the modifier keys are sorted out, so pressing Control alone does not reset
    // anything; Control with a letter does, and also drops a half-typed compose sequence.
    if (modifiers & kChordModifiers) {
        reset_compose();
        return {KeyMeaning::Kind::kReset, {}};
    }
    if (sym == XKB_KEY_BackSpace) {
        reset_compose();
        return {KeyMeaning::Kind::kBackspace, {}};
    }
    if (sym == XKB_KEY_Return || sym == XKB_KEY_KP_Enter) return {KeyMeaning::Kind::kText, U"\n"};
    if (sym == XKB_KEY_Tab) return {KeyMeaning::Kind::kText, U"\t"};

    // Dead keys and Compose sequences: a dead acute yields an empty meaning while the sequence is
    // open, and the "e" after it yields "é" as one text.
    if (compose_ && xkb_compose_state_feed(compose_.get(), sym) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(compose_.get())) {
            case XKB_COMPOSE_COMPOSING:
                return {};
            case XKB_COMPOSE_CANCELLED:
                // The key that broke the sequence is swallowed with it, and the state starts
                // afresh for the next key.
                xkb_compose_state_reset(compose_.get());
                return {};
            case XKB_COMPOSE_COMPOSED: {
                char text[64] = {};
                xkb_compose_state_get_utf8(compose_.get(), text, sizeof text);
                xkb_compose_state_reset(compose_.get());
                if (auto ch = decode_single_utf8(text))
                    return {KeyMeaning::Kind::kText, std::u32string(1, *ch)};
                // The result was empty or longer than one character, so it cannot be reported as a
                // single character.
                return {KeyMeaning::Kind::kReset, {}};
            }
            // The key belongs to no sequence and is read as a plain key below.
            case XKB_COMPOSE_NOTHING:
                break;
        }
    }
    // Gives 0 for a key without a character, which the test for control characters below catches
    // too.
    const char32_t ch = xkb_state_key_get_utf32(state_.get(), keycode);
    // Navigation, Escape, Delete, function keys: the caret may have moved.
    if (ch < 0x20 || ch == 0x7f || (ch >= 0x80 && ch < 0xa0)) return {KeyMeaning::Kind::kReset, {}};
    return {KeyMeaning::Kind::kText, std::u32string(1, ch)};
}

void KeyboardLayout::set_reserved(std::vector<std::uint8_t> reserved) {
    reserved_ = std::move(reserved);
    // Strokes already built may use a key that is now reserved.
    strokes_.clear();
}

// A keycode counts as unused only if no level of any layout has a symbol; one with no layouts at
// all qualifies as well.
std::vector<std::uint8_t> KeyboardLayout::unused_keycodes() const {
    std::vector<std::uint8_t> unused;
    const xkb_keycode_t first = std::max<xkb_keycode_t>(xkb_keymap_min_keycode(keymap_.get()), 8);
    const xkb_keycode_t last = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap_.get()), 255);
    for (xkb_keycode_t keycode = first; keycode <= last; ++keycode) {
        bool has_symbol = false;
        const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap_.get(), keycode);
        for (xkb_layout_index_t layout = 0; layout < layouts && !has_symbol; ++layout) {
            const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap_.get(), keycode, layout);
            for (xkb_level_index_t level = 0; level < levels && !has_symbol; ++level) {
                const xkb_keysym_t* syms = nullptr;
                has_symbol =
                    xkb_keymap_key_get_syms_by_level(keymap_.get(), keycode, layout, level, &syms) > 0;
            }
        }
        if (!has_symbol) unused.push_back(static_cast<std::uint8_t>(keycode));
    }
    return unused;
}

// Looks at every layout and level, so a key is included even if it types a wanted character only
// with Shift or in another group.
std::bitset<256> KeyboardLayout::keys_typing(const std::function<bool(char32_t)>& wanted) const {
    std::bitset<256> keys;
    const xkb_keycode_t first = std::max<xkb_keycode_t>(xkb_keymap_min_keycode(keymap_.get()), 8);
    const xkb_keycode_t last = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap_.get()), 255);
    for (xkb_keycode_t keycode = first; keycode <= last; ++keycode) {
        const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap_.get(), keycode);
        for (xkb_layout_index_t layout = 0; layout < layouts && !keys.test(keycode); ++layout) {
            const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap_.get(), keycode, layout);
            for (xkb_level_index_t level = 0; level < levels && !keys.test(keycode); ++level) {
                const xkb_keysym_t* syms = nullptr;
                const int count =
                    xkb_keymap_key_get_syms_by_level(keymap_.get(), keycode, layout, level, &syms);
                for (int i = 0; i < count; ++i) {
                    const xkb_keysym_t sym = syms[i];
                    // Return and Tab are mapped to the same characters translate gives for them,
                    // so both agree on what a key types.
                    const char32_t ch = sym == XKB_KEY_Return || sym == XKB_KEY_KP_Enter ? U'\n'
                                        : sym == XKB_KEY_Tab                             ? U'\t'
                                                             : xkb_keysym_to_utf32(sym);
                    if (ch != 0 && wanted(ch)) keys.set(keycode);
                }
            }
        }
    }
    return keys;
}

// Lower is better: 0 for the main block, 1 for other named keys, 2 for keys without a name, 3 for
// the keypad. "AD01" gives 0 and "KP7" gives 3.
int KeyboardLayout::key_rank(xkb_keycode_t keycode) const {
    const char* name = xkb_keymap_key_get_name(keymap_.get(), keycode);
    if (!name) return 2;
    const std::string_view key(name);
    // The rows of the main block (AE digits, AD, AC, AB letters) and the keys around them.
    if (key.size() == 4 && key[0] == 'A' &&
        (key[1] == 'E' || key[1] == 'D' || key[1] == 'C' || key[1] == 'B'))
        return 0;
    for (std::string_view main : {"TLDE", "BKSL", "LSGT", "SPCE", "TAB", "RTRN", "BKSP"}) {
        if (key == main) return 0;
    }
    return key.substr(0, 2) == "KP" ? 3 : 1;
}

void KeyboardLayout::build_strokes(unsigned group) {
    // Creates the entry even if no key has this group, so the lookups' count() test sees it as
    // built and does not build it again.
    Strokes& strokes = strokes_[group];
    const xkb_keycode_t first = std::max<xkb_keycode_t>(xkb_keymap_min_keycode(keymap_.get()), 8);
    const xkb_keycode_t last = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap_.get()), 255);
    for (xkb_keycode_t keycode = first; keycode <= last; ++keycode) {
        if (std::find(reserved_.begin(), reserved_.end(), keycode) != reserved_.end()) continue;
        const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap_.get(), keycode);
        if (group >= layouts) continue;
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap_.get(), keycode, group);
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap_.get(), keycode, group, level, &syms) != 1) continue;
            const xkb_keysym_t sym = syms[0];
            // Keypad symbols are left out of both tables, so a digit resolves to a key whose
            // symbol is the ordinary digit.
            if (is_keypad_keysym(sym)) continue;
            xkb_mod_mask_t masks[16] = {};
            std::size_t count =
                xkb_keymap_key_get_mods_for_level(keymap_.get(), keycode, group, level, masks, 16);
            // A base level may come back without any mask. It is reached with no modifiers, which
            // is what the zeroed masks[0] says.
            if (count == 0 && level == 0) count = 1;
            for (std::size_t i = 0; i < count; ++i) {
                const unsigned mask = masks[i];
                // Levels that need anything beyond the level shifts are passed over, such as Caps
                // Lock, Num Lock or Control.
                if (mask & ~kLevelModifiers) continue;
                const KeyStroke stroke{static_cast<std::uint8_t>(keycode), mask};
                // A key of the main block beats any other ("(" is also on the keypad's I187, which web
                // pages see as NumpadParenLeft), then fewer modifiers win.
                const int rank = key_rank(keycode);
                // Rank decides before modifiers: for "(", Shift+9 (rank 0, one modifier) beats
                // I187 (rank 1, none). On a full tie the stroke found first stays, which is the
                // lower keycode.
                auto better = [&](const KeyStroke& old) {
                    const int old_rank = key_rank(old.keycode);
                    if (rank != old_rank) return rank < old_rank;
                    return std::popcount(mask) < std::popcount(old.modifiers);
                };
                auto [it, inserted] = strokes.by_keysym.try_emplace(sym, stroke);
                if (!inserted && better(it->second)) it->second = stroke;
                const char32_t ch = xkb_keysym_to_utf32(sym);
                // Control characters and symbols without a character (0) go into the keysym table
                // alone, so Return is found by stroke_for_keysym and not by stroke_for.
                if (ch >= 0x20 && ch != 0x7f) {
                    auto [cit, cinserted] = strokes.by_char.try_emplace(ch, stroke);
                    if (!cinserted && better(cit->second)) cit->second = stroke;
                }
                // One usable mask per level is enough; the others reach the same symbol.
                break;
            }
        }
    }
}

// Gives nullopt when no unreserved key types the character in this group with level shifts alone.
// The first call for a group scans the whole keymap; later ones are lookups.
std::optional<KeyStroke> KeyboardLayout::stroke_for(char32_t ch, unsigned group) {
    if (!strokes_.count(group)) build_strokes(group);
    const auto& by_char = strokes_[group].by_char;
    if (auto it = by_char.find(ch); it != by_char.end()) return it->second;
    return std::nullopt;
}

// Works like stroke_for but by symbol, which also covers keys that type no character, such as
// BackSpace or the arrows.
std::optional<KeyStroke> KeyboardLayout::stroke_for_keysym(xkb_keysym_t keysym, unsigned group) {
    if (!strokes_.count(group)) build_strokes(group);
    const auto& by_keysym = strokes_[group].by_keysym;
    if (auto it = by_keysym.find(keysym); it != by_keysym.end()) return it->second;
    return std::nullopt;
}

}  // namespace brevix::x11
