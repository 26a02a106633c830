#include "text_injector.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <thread>

namespace brevix::x11 {

namespace {

// A rebound keycode keeps its old meaning for clients that have not yet read the key events sent
// with it; restoring 1-10 ms after typing lost characters, 50 ms held under load.
constexpr auto kSettleDelay = std::chrono::milliseconds(150);

constexpr int kLockBit = 1;
constexpr int kNumLockBit = 4;

}  // namespace

TextInjector::TextInjector(Display* display, KeyboardLayout& layout, std::uint8_t sentinel,
                           std::vector<std::uint8_t> spares)
    : display_(display), layout_(layout), sentinel_(sentinel) {
    for (std::uint8_t keycode : spares) spares_.push_back({keycode});
}

void TextInjector::read_modifier_keys() {
    std::fill(std::begin(modifier_keys_), std::end(modifier_keys_), 0);
    held_modifiers_.clear();
    XModifierKeymap* map = XGetModifierMapping(display_);
    if (!map) return;
    char keys[32] = {};
    XQueryKeymap(display_, keys);
    for (int bit = 0; bit < 8; ++bit) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            const std::uint8_t keycode = map->modifiermap[bit * map->max_keypermod + i];
            if (!keycode) continue;
            if (!modifier_keys_[bit]) modifier_keys_[bit] = keycode;
            // Lock keys toggle on press; releasing and pressing them again would change the lock.
            if (bit == kLockBit || bit == kNumLockBit) continue;
            const bool down = keys[keycode / 8] & (1 << (keycode % 8));
            if (down &&
                std::find(held_modifiers_.begin(), held_modifiers_.end(), keycode) == held_modifiers_.end()) {
                held_modifiers_.push_back(keycode);
            }
        }
    }
    XFreeModifiermap(map);
}

std::optional<KeyStroke> TextInjector::stroke_for(char32_t ch, unsigned group) {
    std::optional<KeyStroke> stroke;
    if (ch == U'\n') {
        stroke = layout_.stroke_for_keysym(XKB_KEY_Return, group);
    } else if (ch == U'\t') {
        stroke = layout_.stroke_for_keysym(XKB_KEY_Tab, group);
    } else {
        stroke = layout_.stroke_for(ch, group);
    }
    if (!stroke) return std::nullopt;
    for (int bit = 0; bit < 8; ++bit) {
        if ((stroke->modifiers & (1u << bit)) && !modifier_keys_[bit]) return std::nullopt;
    }
    return stroke;
}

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
        if (!best || (!spares_[i].in_use && spares_[*best].in_use) ||
            (spares_[i].in_use == spares_[*best].in_use && spares_[i].last_used < spares_[*best].last_used)) {
            best = i;
        }
    }
    if (best) taken[*best] = true;
    return best;
}

void TextInjector::bind(Spare& spare, char32_t ch) {
    if (spare.in_use) std::this_thread::sleep_until(spare.last_used + kSettleDelay);
    KeySym keysyms[2] = {xkb_utf32_to_keysym(ch), xkb_utf32_to_keysym(ch)};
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
        if ((pressed_modifiers_ & flag) == (modifiers & flag)) continue;
        XTestFakeKeyEvent(display_, modifier_keys_[bit], (modifiers & flag) != 0, CurrentTime);
    }
    pressed_modifiers_ = modifiers;
}

void TextInjector::tap(std::uint8_t keycode) {
    XTestFakeKeyEvent(display_, keycode, True, CurrentTime);
    XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
}

std::size_t TextInjector::type(std::size_t erase, const std::u32string& text) {
    read_modifier_keys();
    XkbStateRec state{};
    XkbGetState(display_, XkbUseCoreKbd, &state);
    const unsigned group = state.group;
    const bool caps_locked = state.locked_mods & LockMask;

    for (std::uint8_t keycode : held_modifiers_) XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
    // Caps Lock would invert the case of every injected letter.
    if (caps_locked) XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, 0);
    pressed_modifiers_ = 0;

    std::size_t failed = 0;
    if (auto backspace = layout_.stroke_for_keysym(XKB_KEY_BackSpace, group)) {
        set_modifiers(backspace->modifiers);
        for (std::size_t i = 0; i < erase; ++i) tap(backspace->keycode);
    } else {
        failed = text.size();
    }

    std::vector<bool> used(spares_.size(), false);
    std::size_t position = failed ? text.size() : 0;
    while (position < text.size()) {
        // Plan as far as the spare keycodes reach, bind them all, make sure the server has the new
        // mapping, then type.
        std::vector<bool> taken(spares_.size(), false);
        std::vector<Step> steps;
        std::size_t end = position;
        bool bound_any = false;
        for (; end < text.size(); ++end) {
            const char32_t ch = text[end];
            Step step;
            if (auto stroke = stroke_for(ch, group)) {
                step = {Step::Kind::kStroke, *stroke};
            } else if (xkb_utf32_to_keysym(ch) == XKB_KEY_NoSymbol || spares_.empty()) {
                step.kind = Step::Kind::kSkip;
            } else if (auto spare = spare_for(ch, taken)) {
                step = {Step::Kind::kSpare, {}, *spare};
                if (spares_[*spare].bound != ch || !spares_[*spare].in_use) {
                    set_modifiers(0);
                    bind(spares_[*spare], ch);
                    bound_any = true;
                }
            } else {
                break;
            }
            steps.push_back(step);
        }
        if (bound_any) XSync(display_, False);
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
        if (position < text.size()) XSync(display_, False);
        const auto now = Clock::now();
        for (std::size_t i = 0; i < spares_.size(); ++i) {
            if (!taken[i]) continue;
            spares_[i].last_used = now;
            used[i] = true;
        }
    }

    set_modifiers(0);
    if (caps_locked) XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, LockMask);
    for (std::uint8_t keycode : held_modifiers_) XTestFakeKeyEvent(display_, keycode, True, CurrentTime);
    tap(sentinel_);
    XSync(display_, False);
    const auto now = Clock::now();
    for (std::size_t i = 0; i < spares_.size(); ++i) {
        if (used[i]) spares_[i].last_used = now;
    }
    return failed;
}

std::optional<TextInjector::Clock::time_point> TextInjector::next_restore() const {
    std::optional<Clock::time_point> next;
    for (const auto& spare : spares_) {
        if (spare.in_use && (!next || spare.last_used + kSettleDelay < *next))
            next = spare.last_used + kSettleDelay;
    }
    return next;
}

void TextInjector::restore_due(Clock::time_point now) {
    bool changed = false;
    for (auto& spare : spares_) {
        if (spare.in_use && spare.last_used + kSettleDelay <= now) {
            unbind(spare);
            changed = true;
        }
    }
    if (changed) XFlush(display_);
}

void TextInjector::restore_all() {
    if (auto next = next_restore()) {
        auto latest = *next;
        for (const auto& spare : spares_) {
            if (spare.in_use) latest = std::max(latest, spare.last_used + kSettleDelay);
        }
        std::this_thread::sleep_until(latest);
    }
    for (auto& spare : spares_) {
        if (spare.in_use) unbind(spare);
    }
    XSync(display_, False);
}

}  // namespace brevix::x11
