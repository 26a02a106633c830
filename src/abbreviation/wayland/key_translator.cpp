/*
 * Turns evdev key codes into what a press means for the word being typed, with xkbcommon supplying
 * layout, levels and dead keys. A translator is built from keymap text; the default layout is
 * first written out as text and then takes the same path. Modifier state has to be set before a
 * press is translated, because both the chord test and the character depend on it. Compose state
 * lasts from one press to the next, so a dead key yields nothing and a later press yields the
 * finished character.
 */
#include "key_translator.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <cstdlib>

namespace brevix::wayland {

namespace {

// Wayland key events carry evdev codes; XKB keycodes are eight higher.
constexpr std::uint32_t kEvdevOffset = 8;

// The ranges rely on keysym numbering: Shift_L to Hyper_R takes in Control, Caps Lock, Alt and
// Super, and the ISO range takes in ISO_Level3_Shift (AltGr). Without this test such a press would
// have no character and come out as kReset, so Shift for a capital would break the word.
bool is_modifier_keysym(xkb_keysym_t sym) {
    return (sym >= XKB_KEY_Shift_L && sym <= XKB_KEY_Hyper_R) ||
           (sym >= XKB_KEY_ISO_Lock && sym <= XKB_KEY_ISO_Last_Group_Lock) || sym == XKB_KEY_Mode_switch ||
           sym == XKB_KEY_Num_Lock || sym == XKB_KEY_Scroll_Lock;
}

const char* compose_locale() {
    // POSIX order of precedence, with an empty variable counting as unset: LC_ALL="" and
    // LANG=de_DE.UTF-8 give de_DE.UTF-8.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "C";
}

std::optional<char32_t> single_character(const char* utf8) {
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    if (!s[0]) return std::nullopt;
    // The lead byte tells how many bytes follow. For é (C3 A9) extra is 1, the mask 0x3F >> 1
    // keeps 3 of C3, and (3 << 6) | 0x29 gives U+00E9.
    int extra = s[0] < 0x80             ? 0
                : (s[0] & 0xE0) == 0xC0 ? 1
                : (s[0] & 0xF0) == 0xE0 ? 2
                : (s[0] & 0xF8) == 0xF0 ? 3
                                        : -1;
    if (extra < 0) return std::nullopt;
    char32_t ch = extra == 0 ? s[0] : s[0] & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        // The terminating NUL fails this test too, so a sequence cut short never reads past the
        // end of the string.
        if ((s[i] & 0xC0) != 0x80) return std::nullopt;
        ch = (ch << 6) | (s[i] & 0x3F);
    }
    // A composed sequence of several characters is not one keystroke's text.
    if (s[extra + 1]) return std::nullopt;
    return ch;
}

}  // namespace

std::unique_ptr<KeyTranslator> KeyTranslator::from_keymap(xkb_context* context, const std::string& text) {
    std::unique_ptr<KeyTranslator> translator(new KeyTranslator);
    translator->keymap_.reset(xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                         XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!translator->keymap_) return nullptr;
    translator->state_.reset(xkb_state_new(translator->keymap_.get()));
    if (!translator->state_) return nullptr;
    translator->text_ = text;
    // Composing is optional: with no table for the locale compose_ stays null, and translate goes
    // straight to the plain character.
    translator->compose_table_.reset(
        xkb_compose_table_new_from_locale(context, compose_locale(), XKB_COMPOSE_COMPILE_NO_FLAGS));
    if (translator->compose_table_) {
        translator->compose_.reset(
            xkb_compose_state_new(translator->compose_table_.get(), XKB_COMPOSE_STATE_NO_FLAGS));
    }
    return translator;
}

std::unique_ptr<KeyTranslator> KeyTranslator::default_layout(xkb_context* context) {
    XkbKeymap keymap(xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return nullptr;
    char* text = xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
    if (!text) return nullptr;
    const std::string keymap_text(text);
    // xkbcommon hands over this string allocated with malloc, so it is copied first and then freed
    // here.
    std::free(text);
    return from_keymap(context, keymap_text);
}

void KeyTranslator::set_modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                                  std::uint32_t group) {
    // The two zeros are the depressed and latched layouts; the compositor's group is already the
    // effective one and goes in as the locked layout.
    xkb_state_update_mask(state_.get(), depressed, latched, locked, 0, 0, group);
}

void KeyTranslator::reset_compose() {
    if (compose_) xkb_compose_state_reset(compose_.get());
}

KeyMeaning KeyTranslator::translate(std::uint32_t key) {
    const xkb_keycode_t keycode = key + kEvdevOffset;
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(state_.get(), keycode);
    // NoSymbol also stands for a key that gives several symbols at once. Returning before the
    // compose feed lets Shift be pressed between a dead key and its letter.
    if (sym == XKB_KEY_NoSymbol || is_modifier_keysym(sym)) return {};
    xkb_state* state = state_.get();
    // The lookup gives -1 when the keymap lacks the modifier, hence the comparison with 0 instead
    // of a plain truth test.
    const bool chord = xkb_state_mod_name_is_active(state, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0 ||
                       xkb_state_mod_name_is_active(state, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0 ||
                       xkb_state_mod_name_is_active(state, XKB_MOD_NAME_LOGO, XKB_STATE_MODS_EFFECTIVE) > 0;
    if (chord) {
        reset_compose();
        return {KeyMeaning::Kind::kReset, {}};
    }
    if (sym == XKB_KEY_BackSpace) {
        reset_compose();
        return {KeyMeaning::Kind::kBackspace, {}};
    }
    // Taken before the character lookup, where Return (0x0D) and Tab (0x09) would fall below 0x20
    // and count as kReset.
    if (sym == XKB_KEY_Return || sym == XKB_KEY_KP_Enter) return {KeyMeaning::Kind::kText, U"\n"};
    if (sym == XKB_KEY_Tab) return {KeyMeaning::Kind::kText, U"\t"};

    if (compose_ && xkb_compose_state_feed(compose_.get(), sym) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(compose_.get())) {
            case XKB_COMPOSE_COMPOSING:
                return {};
            case XKB_COMPOSE_CANCELLED:
                reset_compose();
                return {};
            // With dead_acute then e, the first press ends in COMPOSING and returns nothing; the
            // second arrives here and returns é as one character.
            case XKB_COMPOSE_COMPOSED: {
                char text[64] = {};
                xkb_compose_state_get_utf8(compose_.get(), text, sizeof text);
                reset_compose();
                if (auto ch = single_character(text))
                    return {KeyMeaning::Kind::kText, std::u32string(1, *ch)};
                return {KeyMeaning::Kind::kReset, {}};
            }
            // The symbol belongs to no sequence, as with an ordinary letter, so the plain
            // character below is used.
            case XKB_COMPOSE_NOTHING:
                break;
        }
    }
    const char32_t ch = xkb_state_key_get_utf32(state, keycode);
    // Navigation, Escape, Delete, function keys: the caret may have moved.
    if (ch < 0x20 || ch == 0x7f || (ch >= 0x80 && ch < 0xa0)) return {KeyMeaning::Kind::kReset, {}};
    return {KeyMeaning::Kind::kText, std::u32string(1, ch)};
}

std::optional<std::uint32_t> KeyTranslator::backspace_key() const {
    xkb_keymap* keymap = keymap_.get();
    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
    // Starting no lower than the offset keeps the subtraction below from wrapping around; keycode
    // 22 gives evdev code 14.
    for (xkb_keycode_t keycode = std::max<xkb_keycode_t>(xkb_keymap_min_keycode(keymap), kEvdevOffset);
         keycode <= last; ++keycode) {
        const xkb_keysym_t* syms = nullptr;
        // Layout 0, level 0 is the key in the first layout without modifiers, so the code found is
        // good only while that group is in force and no modifier changes the level.
        if (xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, 0, &syms) == 1 &&
            syms[0] == XKB_KEY_BackSpace)
            return keycode - kEvdevOffset;
    }
    return std::nullopt;
}

}  // namespace brevix::wayland
