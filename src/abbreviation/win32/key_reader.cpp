/*
 * Translates keyboard events one by one into text, a backspace, a reset of the current word, or
 * nothing. KeyReader::read brings the modifier state up to date, sorts out releases, VK_PACKET
 * units, chords and caret keys, and leaves the rest to ToUnicodeEx; characters from both paths
 * meet in text(), which holds them back after a dead key. Events must come in the order they
 * happened, because modifiers, a pending high surrogate and the skip flag carry over between
 * calls. word_end_among looks ahead over unread keys on its own copy of the state.
 */
#include "key_reader.h"

#include <iterator>

#include "hook_procs.h"

namespace brevix::win32 {

namespace {

// Leaves the kernel's dead-key state alone, so reading a key does not eat the user's accent
// (Windows 10 1607 and later; older systems ignore the bit).
constexpr UINT kKeepKeyboardState = 0x4;

// Punctuation is left out whatever EndingKeySet allows, so a word skipped after a dead key stays
// skipped past a comma.
bool is_ending(char32_t ch) {
    return ch == U' ' || ch == U'\t' || ch == U'\n';
}

// Pressed alone, these leave the word as it is: Shift for a capital in mid-word must not reset it.
bool is_modifier_or_lock(UINT vk) {
    switch (vk) {
        case VK_SHIFT:
        case VK_LSHIFT:
        case VK_RSHIFT:
        case VK_CONTROL:
        case VK_LCONTROL:
        case VK_RCONTROL:
        case VK_MENU:
        case VK_LMENU:
        case VK_RMENU:
        case VK_LWIN:
        case VK_RWIN:
        case VK_APPS:
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL:
            return true;
        default:
            return false;
    }
}

// Keys after which the caret is somewhere else or the text before it is no longer the typed word.
bool moves_caret(UINT vk) {
    switch (vk) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_INSERT:
        case VK_DELETE:
        case VK_ESCAPE:
            return true;
        default:
            return false;
    }
}

bool is_high_surrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(std::uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Both units must already be known as surrogates. For D83D DE00: 0x3D << 10 is 0xF400, plus 0x200
// is 0xF600, plus 0x10000 gives U+1F600.
char32_t combine(char16_t high, char16_t low) {
    return static_cast<char32_t>(0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00));
}

// Control characters other than the word endings carry no text; Enter gives '\r'.
std::u32string decode(const wchar_t* units, int count) {
    std::u32string out;
    for (int i = 0; i < count; ++i) {
        const auto unit = static_cast<char16_t>(units[i]);
        if (is_high_surrogate(unit) && i + 1 < count &&
            is_low_surrogate(static_cast<char16_t>(units[i + 1]))) {
            out.push_back(combine(unit, static_cast<char16_t>(units[i + 1])));
            ++i;
        } else if (unit == u'\r') {
            out.push_back(U'\n');
        } else if (unit >= 0x20 || unit == u'\t' || unit == u'\n') {
            out.push_back(unit);
        }
    }
    return out;
}

KeyMeaning reset() {
    return {KeyMeaning::Kind::kReset, {}};
}

bool types_punctuation(const KeyEvent& event, const KeyState& state, HKL layout) {
    if (event.vk == VK_PACKET)
        return EndingKeySet::is_punctuation(static_cast<char32_t>(event.scan & 0xFFFF));
    // Chords are breaks, not text; Ctrl and Alt together are AltGr.
    if (state.win() || (state.ctrl() != state.alt())) return false;
    wchar_t units[8] = {};
    const int count = ToUnicodeEx(event.vk, event.scan, state.bytes(), units,
                                  static_cast<int>(std::size(units)), kKeepKeyboardState, layout);
    // A dead key gives a negative count and several characters give more than one; neither counts
    // as a mark.
    return count == 1 && EndingKeySet::is_punctuation(static_cast<char32_t>(units[0]));
}

}  // namespace

std::size_t word_end_among(const std::vector<KeyEvent>& keys, KeyState state, HKL layout, EndingKeySet ends) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Applied before the tests, so a Shift earlier among the keys counts for the mark typed
        // with it.
        state.apply(keys[i]);
        if (may_end_word(keys[i])) return i + 1;
        if (ends.punctuation && !keys[i].is_up() && types_punctuation(keys[i], state, layout)) return i + 1;
    }
    return 0;
}

KeyReader::KeyReader() {
    // The low bit is the toggle, not whether the key is down. Later events only tell of changes,
    // so a Caps Lock that is already on must be read here.
    state_.set_caps_lock((GetKeyState(VK_CAPITAL) & 1) != 0);
}

KeyMeaning KeyReader::read(const KeyEvent& event, HKL layout) {
    // Comes before every return: a release that went unrecorded would leave Ctrl held and turn
    // later letters into chords.
    state_.apply(event);
    if (event.is_up()) return {};
    if (event.vk == VK_PACKET) return read_packet(event.scan & 0xFFFF);
    // Another key pressed between two surrogate halves breaks the pair. Releases have returned
    // above, so the key-up of the first half does not.
    high_surrogate_ = 0;
    if (is_modifier_or_lock(event.vk)) return {};
    if (state_.win()) return reset();
    // Ctrl and Alt together are AltGr, which types characters on many layouts.
    const bool alt_gr = state_.ctrl() && state_.alt();
    if ((state_.ctrl() || state_.alt()) && !alt_gr) return reset();
    if (moves_caret(event.vk)) return reset();
    if (event.vk == VK_BACK) {
        if (alt_gr) return reset();
        return {KeyMeaning::Kind::kBackspace, {}};
    }
    KeyMeaning meaning = translate(event, layout);
    // Ctrl and Alt with a key that gives no text are a chord after all, and break the word like
    // one.
    if (alt_gr && meaning.kind != KeyMeaning::Kind::kText) return reset();
    return meaning;
}

void KeyReader::forget() {
    high_surrogate_ = 0;
    skip_word_ = false;
}

KeyMeaning KeyReader::read_packet(std::uint32_t unit) {
    if (is_high_surrogate(unit)) {
        high_surrogate_ = static_cast<char16_t>(unit);
        return {};
    }
    // Taken and cleared at once, so a high half pairs only with the unit right after it.
    const char16_t high = high_surrogate_;
    high_surrogate_ = 0;
    if (is_low_surrogate(unit)) {
        if (high == 0) return {};
        return text(std::u32string(1, combine(high, static_cast<char16_t>(unit))));
    }
    // Tested before decode, which would drop it as a control character.
    if (unit == 0x08) return {KeyMeaning::Kind::kBackspace, {}};
    const wchar_t unit_text[] = {static_cast<wchar_t>(unit)};
    return text(decode(unit_text, 1));
}

KeyMeaning KeyReader::translate(const KeyEvent& event, HKL layout) {
    wchar_t units[8] = {};
    const int count = ToUnicodeEx(event.vk, event.scan, state_.bytes(), units,
                                  static_cast<int>(std::size(units)), kKeepKeyboardState, layout);
    // A negative count marks a dead key. Later characters are held back until text() meets a word
    // ending or forget() is called.
    if (count < 0) {
        skip_word_ = true;
        return reset();
    }
    if (count == 0) return {};
    return text(decode(units, count));
}

KeyMeaning KeyReader::text(std::u32string chars) {
    if (chars.empty()) return {};
    if (skip_word_) {
        // Only a word ending is let through, and it closes the word that is skipped.
        if (chars.size() != 1 || !is_ending(chars[0])) return {};
        // Cleared as the ending passes: after a dead key, "e" gives nothing, Space comes through,
        // and the next word reads normally.
        skip_word_ = false;
    }
    return {KeyMeaning::Kind::kText, std::move(chars)};
}

}  // namespace brevix::win32
