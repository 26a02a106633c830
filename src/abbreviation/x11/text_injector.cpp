/*
 * Turns text and editing commands into XTest key events, choosing for each character a key of the
 * layout or a spare keycode rebound to it. read_keyboard() fills what the rest relies on: the
 * modifier keys, the keys that are down and the layout group. Every event then passes through
 * fake(), which remembers the last release. Bindings outlive type() with a due time, and the
 * caller must come back through restore_due() or restore_all() to clear them. There is no lock, so
 * one thread at a time may use an object.
 */
#include "text_injector.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <thread>

#include "x_error_trap.h"

namespace brevix::x11 {

namespace {

constexpr unsigned kShiftMask = 1u << 0;
constexpr unsigned kControlMask = 1u << 2;
// Bit numbers follow the core modifier order (Shift 0, Lock 1, Control 2, Mod1 to Mod5 3 to 7) and
// also index modifier_keys_. Num Lock sits on Mod2 by convention.
constexpr int kLockBit = 1;
constexpr int kNumLockBit = 4;

}  // namespace

unsigned long press_delay(std::uint8_t last_release, std::uint8_t keycode,
                          std::chrono::milliseconds repeat_delay) {
    // A release and a press of one key in the same millisecond is how the server repeats a held key,
    // and some programs (LibreOffice) drop such repeats when they are queued: "addr " erased by five
    // Backspaces lost four of them. The press waits on the server, so its time differs.
    return last_release == keycode ? static_cast<unsigned long>(repeat_delay.count()) : 0;
}

TextInjector::TextInjector(Display* display, KeyboardLayout& layout, std::uint8_t sentinel,
                           std::vector<std::uint8_t> spares, const Deadlines& deadlines)
    : display_(display), layout_(layout), deadlines_(deadlines), sentinel_(sentinel) {
    for (std::uint8_t keycode : spares) spares_.push_back({keycode});
}

void TextInjector::read_modifier_keys() {
    std::fill(std::begin(modifier_keys_), std::end(modifier_keys_), 0);
    held_modifiers_.clear();
    down_.reset();
    char keys[32] = {};
    XQueryKeymap(display_, keys);
    for (int keycode = 0; keycode < 256; ++keycode) {
        // Each byte holds eight keys, lowest bit first: keycode 38 is bit 6 of byte 4.
        if (keys[keycode / 8] & (1 << (keycode % 8))) down_.set(static_cast<std::size_t>(keycode));
    }
    // The modifier keys of the device the keys are sent through, lowest keycode first as in the
    // core modifier mapping.
    XkbDescPtr map = XkbGetMap(display_, XkbModifierMapMask, static_cast<unsigned>(layout_.device()));
    // Without the map modifier_keys_ stays zero, so stroke_for() refuses any character that needs
    // a modifier.
    if (!map) return;
    if (map->map && map->map->modmap) {
        for (int bit = 0; bit < 8; ++bit) {
            for (int keycode = map->min_key_code; keycode <= map->max_key_code; ++keycode) {
                if (!(map->map->modmap[keycode] & (1u << bit))) continue;
                if (!modifier_keys_[bit]) modifier_keys_[bit] = static_cast<std::uint8_t>(keycode);
                // Lock keys toggle on press; releasing and pressing them again would change the lock.
                if (bit == kLockBit || bit == kNumLockBit) continue;
                const auto key = static_cast<std::uint8_t>(keycode);
                // One key may carry several modifier bits; it is listed once so that begin()
                // releases it and end() presses it a single time.
                if (down_.test(key) &&
                    std::find(held_modifiers_.begin(), held_modifiers_.end(), key) == held_modifiers_.end()) {
                    held_modifiers_.push_back(key);
                }
            }
        }
    }
    XkbFreeKeyboard(map, 0, True);
}

void TextInjector::read_keyboard() {
    read_modifier_keys();
    XkbStateRec state{};
    XkbGetState(display_, XkbUseCoreKbd, &state);
    group_ = state.group;
    caps_locked_ = state.locked_mods & LockMask;
}

void TextInjector::begin() {
    read_keyboard();
    for (std::uint8_t keycode : held_modifiers_) {
        fake(keycode, false);
        // Marked as up, or tap() would release it a second time.
        down_.reset(keycode);
    }
    // Caps Lock would invert the case of every injected letter.
    if (caps_locked_) XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, 0);
    pressed_modifiers_ = 0;
}

void TextInjector::end() {
    // The modifiers pressed here go up before the user's go down again. In the other order,
    // releasing a shared Shift key would undo the Shift just restored.
    set_modifiers(0);
    if (caps_locked_) XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, LockMask);
    for (std::uint8_t keycode : held_modifiers_) fake(keycode, true);
    held_modifiers_.clear();
    caps_locked_ = false;
}

void TextInjector::mark_end() {
    tap(sentinel_);
    XSync(display_, False);
}

std::optional<KeyStroke> TextInjector::stroke_for(char32_t ch) {
    std::optional<KeyStroke> stroke;
    if (ch == U'\n') {
        stroke = layout_.stroke_for_keysym(XKB_KEY_Return, group_);
    } else if (ch == U'\t') {
        stroke = layout_.stroke_for_keysym(XKB_KEY_Tab, group_);
    } else {
        stroke = layout_.stroke_for(ch, group_);
    }
    if (!stroke) return std::nullopt;
    for (int bit = 0; bit < 8; ++bit) {
        // A character whose modifier no key can set counts as missing from the keymap, so type()
        // turns to a spare for it.
        if ((stroke->modifiers & (1u << bit)) && !modifier_keys_[bit]) return std::nullopt;
    }
    return stroke;
}

bool TextInjector::on_keymap(std::u32string_view text) {
    return std::all_of(text.begin(), text.end(), [&](char32_t ch) { return stroke_for(ch).has_value(); });
}

// Picks a spare for `ch` and marks it taken, so that one batch never rebinds a key it still has to
// press. With two spares and a layout lacking these letters, "éßéñ" takes one for é and one for ß,
// reuses the first for the second é, and gets nothing for ñ.
std::optional<std::size_t> TextInjector::spare_for(char32_t ch, std::vector<bool>& taken) {
    for (std::size_t i = 0; i < spares_.size(); ++i) {
        if (spares_[i].in_use && spares_[i].bound == ch) {
            taken[i] = true;
            return i;
        }
    }
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < spares_.size(); ++i) {
        if (taken[i]) continue;
        // An idle spare beats a lent one; between equals, the one due back earliest wins, as its
        // last key has had the longest time to be read.
        if (!best || (!spares_[i].in_use && spares_[*best].in_use) ||
            (spares_[i].in_use == spares_[*best].in_use &&
             spares_[i].restore_at < spares_[*best].restore_at)) {
            best = i;
        }
    }
    if (best) taken[*best] = true;
    return best;
}

void TextInjector::bind(Spare& spare, char32_t ch) {
    // A program that has not yet read the previous key would translate it with the new binding,
    // hence the pause since that key was last used.
    if (spare.in_use) std::this_thread::sleep_until(spare.last_used + deadlines_.lent_key_rebind);
    // Both shift levels get the same keysym, so Shift does not alter the result.
    KeySym keysyms[2] = {xkb_utf32_to_keysym(ch), xkb_utf32_to_keysym(ch)};
    if (ch == U'\n') keysyms[0] = keysyms[1] = XKB_KEY_Return;
    if (ch == U'\t') keysyms[0] = keysyms[1] = XKB_KEY_Tab;
    XChangeKeyboardMapping(display_, spare.keycode, 2, keysyms, 1);
    spare.bound = ch;
    spare.in_use = true;
}

void TextInjector::unbind(Spare& spare) {
    KeySym keysyms[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(display_, spare.keycode, 2, keysyms, 1);
    spare.bound = 0;
    spare.in_use = false;
}

void TextInjector::set_modifiers(unsigned modifiers) {
    for (int bit = 0; bit < 8; ++bit) {
        const unsigned flag = 1u << bit;
        // Sends only the differences: going from Shift (1) to Shift and Control (5) presses
        // Control alone, and a run of capitals keeps Shift down.
        if ((pressed_modifiers_ & flag) == (modifiers & flag)) continue;
        fake(modifier_keys_[bit], (modifiers & flag) != 0);
    }
    pressed_modifiers_ = modifiers;
}

void TextInjector::fake(std::uint8_t keycode, bool press) {
    XTestFakeKeyEvent(display_, keycode, press,
                      press ? press_delay(last_release_, keycode, repeat_delay_) : 0);
    // Keycodes start at 8, so 0 matches no key. Typing "aa" delays the second press, while in
    // "aba" the release of b comes between and nothing is delayed.
    last_release_ = press ? 0 : keycode;
}

void TextInjector::tap(std::uint8_t keycode) {
    // The server drops a press of a key that is already down (the user still holds the ending key
    // when the expansion starts), so such a key is let go first.
    if (down_.test(keycode)) {
        // This release also counts as the last one, so the press below gets the repeat delay.
        fake(keycode, false);
        down_.reset(keycode);
    }
    fake(keycode, true);
    fake(keycode, false);
}

bool TextInjector::tap_keysym(std::uint32_t keysym, std::size_t count) {
    auto stroke = layout_.stroke_for_keysym(keysym, group_);
    if (!stroke) return false;
    // The modifiers stay pressed after the taps, until another set_modifiers() or end() changes
    // them.
    set_modifiers(stroke->modifiers);
    for (std::size_t i = 0; i < count; ++i) tap(stroke->keycode);
    return true;
}

KeyStroke TextInjector::replay_stroke(std::uint8_t keycode, std::uint32_t keysym) {
    // Where both keymaps agree, as on an X server with one keymap for all devices, the key goes on
    // as it came.
    if (keysym == XKB_KEY_NoSymbol || layout_.base_keysyms()[keycode] == keysym) return {keycode, 0};
    if (auto stroke = layout_.stroke_for_keysym(keysym, group_)) {
        // If a needed modifier has no key here, the original keycode goes out unchanged rather
        // than a stroke that would type something else.
        for (int bit = 0; bit < 8; ++bit) {
            if ((stroke->modifiers & (1u << bit)) && !modifier_keys_[bit]) return {keycode, 0};
        }
        return *stroke;
    }
    return {keycode, 0};
}

bool TextInjector::erase(std::size_t count) {
    return tap_keysym(XKB_KEY_BackSpace, count);
}

bool TextInjector::erase_forward(std::size_t count) {
    return tap_keysym(XKB_KEY_Delete, count);
}

bool TextInjector::move_left(std::size_t count) {
    return tap_keysym(XKB_KEY_Left, count);
}

bool TextInjector::paste_key(PasteKey key) {
    const bool insert = key == PasteKey::kShiftInsert;
    auto stroke = layout_.stroke_for_keysym(insert ? XKB_KEY_Insert : XKB_KEY_v, group_);
    if (!stroke) return false;
    unsigned modifiers = insert ? kShiftMask : kControlMask;
    if (key == PasteKey::kCtrlShiftV) modifiers |= kShiftMask;
    // Checked before anything is sent, so false means that no key was pressed.
    for (int bit = 0; bit < 8; ++bit) {
        if ((modifiers & (1u << bit)) && !modifier_keys_[bit]) return false;
    }
    // The chord replaces whatever modifiers the stroke itself lists; only its keycode is used.
    set_modifiers(modifiers);
    tap(stroke->keycode);
    set_modifiers(0);
    return true;
}

Result<std::size_t> TextInjector::type(std::u32string_view text) {
    std::size_t failed = 0;
    std::size_t position = 0;
    // The wait grows with the whole text, since a slow reader has more keys queued: a base of 500
    // ms and 2 ms per character would give 700 ms for 100 characters.
    const auto settle = deadlines_.lent_key_settle +
                        deadlines_.lent_key_settle_per_character * static_cast<long>(text.size());
    while (position < text.size()) {
        // Plan as far as the spare keycodes reach, bind them all, make sure the server has the new
        // mapping, then type.
        std::vector<bool> taken(spares_.size(), false);
        std::vector<Step> steps;
        std::size_t end = position;
        bool bound_any = false;
        XErrorTrap trap(display_);
        for (; end < text.size(); ++end) {
            const char32_t ch = text[end];
            Step step;
            if (auto stroke = stroke_for(ch)) {
                step = {Step::Kind::kStroke, *stroke};
            } else if ((xkb_utf32_to_keysym(ch) == XKB_KEY_NoSymbol && ch != U'\n' && ch != U'\t') ||
                       spares_.empty()) {
                step.kind = Step::Kind::kSkip;
            } else if (auto spare = spare_for(ch, taken)) {
                step = {Step::Kind::kSpare, {}, *spare};
                // A spare still bound to this character from an earlier batch or call is pressed
                // again without a keymap change.
                if (spares_[*spare].bound != ch || !spares_[*spare].in_use) {
                    set_modifiers(0);
                    bind(spares_[*spare], ch);
                    bound_any = true;
                }
            } else {
                // All spares are taken by this batch: type it, then plan again from this
                // character. Each batch starts with none taken, so its first character always gets
                // a step and the outer loop advances.
                break;
            }
            steps.push_back(step);
        }
        if (bound_any && trap.failed()) {
            // Nothing of this batch has been typed. Its spares stay marked as lent, so that a
            // later restore clears whichever bindings the server did accept.
            for (std::size_t i = 0; i < spares_.size(); ++i) {
                if (taken[i]) spares_[i].in_use = true;
            }
            return fail("The X server refused to lend a key for a character (" + trap.description() + ").");
        }
        for (const Step& step : steps) {
            switch (step.kind) {
                case Step::Kind::kStroke:
                    set_modifiers(step.stroke.modifiers);
                    tap(step.stroke.keycode);
                    break;
                case Step::Kind::kSpare:
                    set_modifiers(0);
                    tap(spares_[step.spare].keycode);
                    break;
                case Step::Kind::kSkip:
                    ++failed;
                    break;
            }
        }
        position = end;
        // Another batch may rebind these keys, so last_used below must be taken after the server
        // has handled their presses. After the last batch no sync is done here; mark_end() does
        // one.
        if (position < text.size()) XSync(display_, False);
        const auto restore_at = Clock::now() + settle;
        for (std::size_t i = 0; i < spares_.size(); ++i) {
            if (!taken[i]) continue;
            spares_[i].restore_at = restore_at;
            spares_[i].last_used = Clock::now();
        }
    }
    return failed;
}

std::optional<TextInjector::Clock::time_point> TextInjector::next_restore() const {
    std::optional<Clock::time_point> next;
    for (const auto& spare : spares_) {
        // The earliest due time, for a caller that sleeps until then; empty when no key is lent.
        if (spare.in_use && (!next || spare.restore_at < *next)) next = spare.restore_at;
    }
    return next;
}

void TextInjector::restore_due(Clock::time_point now) {
    bool changed = false;
    for (auto& spare : spares_) {
        if (spare.in_use && spare.restore_at <= now) {
            unbind(spare);
            changed = true;
        }
    }
    // The requests would otherwise sit in Xlib's buffer until something else sends it.
    if (changed) XFlush(display_);
}

void TextInjector::restore_all(std::chrono::milliseconds longest) {
    if (auto next = next_restore()) {
        auto latest = *next;
        for (const auto& spare : spares_) {
            if (spare.in_use) latest = std::max(latest, spare.restore_at);
        }
        // Waits for the latest due time within the limit: with keys due in 300 and 700 ms and a
        // limit of 500, both are unbound after 500 ms. Times already past cause no wait.
        std::this_thread::sleep_until(std::min(latest, Clock::now() + longest));
    }
    for (auto& spare : spares_) {
        if (spare.in_use) unbind(spare);
    }
    // Returns once the server has handled the unbinding, so the caller can close the connection
    // afterwards.
    XSync(display_, False);
}

}  // namespace brevix::x11
