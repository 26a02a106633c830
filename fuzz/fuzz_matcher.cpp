/*
 * Turns fuzz input into operations, applies each to a Matcher and to Model, and aborts at the
 * first difference, which the fuzzer reports as a crash. For a key, Model::type finds the word
 * with word(), looks it up with match() and trims its memory with remember_only(). When both fire,
 * the erase count, the text and the registration reported are compared, and the fire is kept to
 * check that it goes stale once the registrations are cleared. Both sides carry state from key to
 * key, so they must get the same operations in the same order.
 */
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "abbreviation/matcher.h"

// Random key sequences (characters, white space, Backspace, breaks) with registrations added and
// cleared in between, fed to the matcher and to a plain model of docs/trigger-rules.md; both must
// agree on every key. The model keeps the whole text it remembers and finds the word by scanning it.

namespace {

using brevix::Fire;
using brevix::Matcher;

struct Registration {
    std::u32string shortcut;
    std::u32string text;
};

// Chosen for edge cases: "ab" is there twice with different texts, "Ab" and "AB" compete with the
// case variants of "ab", "abab" has an empty text, and "a b" cannot fire because a word holds no
// white space.
const Registration kPool[] = {
    {U"ab", U"alpha beta"},
    {U"a", U"A"},
    {U"Ab", U"exact"},
    {U"AB", U"loud"},
    {U"b.a", U"dotted"},
    {U"abab", U""},
    {U"\u00e9", U"\u00e9t\u00e9"},
    {U"a\u00e9", U"1st"},
    {U"\u00df", U"sharp"},
    {U"1a", U"one a"},
    {U"ba", U"b a\tb\nc"},
    {U"a b", U"never"},
    {U"ab", U"second ab"},
    {std::u32string(30, U'a'), std::u32string(60, U'x') + U" tail"},
    {U"b", std::u32string(40, U'b')},
};
constexpr std::size_t kPoolSize = std::size(kPool);

// The characters behind the low operation numbers. The last row is all white space, but only
// space, tab and newline can set off an expansion.
const char32_t kTyped[] = {U'a', U'b',  U'A',  U'B',  U'.',   U'1',   U'\u00e9', U'\u00c9', U'\u00df',
                           U' ', U'\t', U'\n', U'\r', 0x00A0, 0x1680, 0x0085,    0x3000,    0x2007};
constexpr std::size_t kTypedSize = std::size(kTyped);

// Characters kept beyond the longest shortcut and its ending key. With only "ab" registered 19 are
// kept: after 20 letters and 17 Backspaces two letters remain, but their word's start is unknown
// and nothing fires.
constexpr std::size_t kBackspaceSlack = 16;

bool is_ending_key(char32_t ch) {
    return ch == U' ' || ch == U'\t' || ch == U'\n';
}

bool is_white_space(char32_t ch) {
    switch (ch) {
        case U' ':
        case U'\t':
        case U'\n':
        case U'\r':
        case U'\v':
        case U'\f':
        case 0x0085:
        case 0x00A0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return ch >= 0x2000 && ch <= 0x200A;
    }
}

// Needs to map only the capitals that kTyped can produce; other characters come back unchanged.
char32_t lower(char32_t ch) {
    if (ch >= U'A' && ch <= U'Z') return ch - U'A' + U'a';
    if (ch == U'\u00c9') return U'\u00e9';
    return ch;
}

char32_t upper(char32_t ch) {
    if (ch >= U'a' && ch <= U'z') return ch - U'a' + U'A';
    if (ch == U'\u00e9') return U'\u00c9';
    return ch;
}

bool is_letter_or_digit(char32_t ch) {
    return (ch >= U'a' && ch <= U'z') || (ch >= U'A' && ch <= U'Z') || (ch >= U'0' && ch <= U'9') ||
           ch == U'\u00e9' || ch == U'\u00c9' || ch == U'\u00df' || (ch >= U'\u00e0' && ch <= U'\u00ff');
}

std::u32string lower_text(std::u32string s) {
    for (auto& ch : s) ch = lower(ch);
    return s;
}

std::u32string upper_text(std::u32string s) {
    for (auto& ch : s) ch = upper(ch);
    return s;
}

// Stops at the first letter or digit, even if that has no capital: "b.a" becomes "B.a", but "1a"
// stays "1a". So a typed "1A" counts as all capitals and gives "ONE A".
std::u32string capital_first(std::u32string s) {
    for (auto& ch : s) {
        if (is_letter_or_digit(ch)) {
            ch = upper(ch);
            break;
        }
    }
    return s;
}

// The erase count includes the ending key, which type() puts back at the end of the text: "ab" and
// a space give 3 and "alpha beta ".
struct Expected {
    std::size_t erase;
    std::u32string text;
    std::size_t pool_index;
};

class Model {
public:
    // The first registration of a shortcut wins; a later one with the same shortcut is ignored
    // until clear().
    void add(std::size_t index) {
        const auto& shortcut = kPool[index].shortcut;
        for (const auto& [s, i] : registered_)
            if (s == shortcut) return;
        registered_.emplace_back(shortcut, index);
    }
    // Leaves the remembered text alone: an "a" typed before clear() still counts if "ab" is then
    // added and "b" and a space follow.
    void clear() { registered_.clear(); }
    void reset() {
        text_.clear();
        known_start_ = true;
    }
    void backspace() {
        if (text_.empty()) {
            // This deletes something typed before the remembered text, so whatever is typed next
            // may continue an unseen word. Matching resumes after white space or reset().
            known_start_ = false;
        } else {
            text_.pop_back();
        }
    }
    std::optional<Expected> type(char32_t ch) {
        // With nothing registered no text is kept, only whether a word could start next. An "ab"
        // added after its "a" was typed therefore does not fire when "b" and a space follow.
        if (registered_.empty()) {
            text_.clear();
            known_start_ = is_white_space(ch);
            return std::nullopt;
        }
        std::optional<Expected> out;
        if (is_ending_key(ch)) out = match(word());
        if (out) {
            // The ending key stays after the text.
            out->text.push_back(ch);
            // The text replaced a word that began at a boundary, so it does too.
            text_ = out->text;
            known_start_ = true;
        } else {
            text_.push_back(ch);
        }
        remember_only(longest() + 1 + kBackspaceSlack);
        return out;
    }

private:
    std::size_t longest() const {
        std::size_t n = 0;
        for (const auto& [s, i] : registered_) n = std::max(n, s.size());
        return n;
    }
    // The word before the caret, when its start is known.
    std::optional<std::u32string> word() const {
        // White space in the remembered text fixes the word's start even when known_start_ is
        // false. If it is the last character, the word is empty.
        for (std::size_t i = text_.size(); i > 0; --i) {
            if (is_white_space(text_[i - 1])) return text_.substr(i);
        }
        if (!known_start_) return std::nullopt;
        return text_;
    }
    const std::pair<std::u32string, std::size_t>* find(const std::u32string& shortcut) const {
        for (const auto& r : registered_)
            if (r.first == shortcut) return &r;
        return nullptr;
    }
    std::optional<Expected> match(const std::optional<std::u32string>& word) const {
        if (!word || word->empty()) return std::nullopt;
        // An exact match comes before the case variants, so "AB" gives "loud" when that shortcut
        // is registered and "ALPHA BETA" when only "ab" is.
        if (const auto* r = find(*word)) return Expected{word->size() + 1, kPool[r->second].text, r->second};
        const std::u32string low = lower_text(*word);
        // A word already in lower case has no variants left to try, so "ab" does not fire a
        // registered "Ab".
        if (low == *word) return std::nullopt;
        const auto* r = find(low);
        if (!r) return std::nullopt;
        // Tested before all capitals, since a single letter fits both: "B" for "b" gives a text
        // with only its first letter raised. A mix such as "aB" fits neither.
        if (*word == capital_first(low))
            return Expected{word->size() + 1, capital_first(kPool[r->second].text), r->second};
        if (*word == upper_text(low))
            return Expected{word->size() + 1, upper_text(kPool[r->second].text), r->second};
        return std::nullopt;
    }
    void remember_only(std::size_t keep) {
        if (text_.size() <= keep) return;
        text_.erase(0, text_.size() - keep);
        // The cut may have gone through a word, so the start of the text no longer counts as a
        // word boundary.
        known_start_ = false;
    }

    // Each shortcut with its index in kPool, no shortcut twice.
    std::vector<std::pair<std::u32string, std::size_t>> registered_;
    std::u32string text_;
    bool known_start_ = true;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Matcher matcher;
    Model model;
    std::vector<int> reports(kPoolSize, 0);
    std::vector<Fire> before_clear;
    const auto add = [&](std::size_t index) {
        // The index is captured by value because the matcher calls these after add has returned.
        matcher.add(
            kPool[index].shortcut, [index] { return kPool[index].text; },
            [&reports, index] { ++reports[index]; });
        model.add(index);
    };
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t op = data[i];
        // 23 kinds: 0 to 17 type a character, 18 is Backspace, 19 a reset, 20 a clear, 21 and 22
        // add. The bytes 21, 0, 0, 1, 9 register "ab", type it and fire on the space.
        const std::size_t kind = op % (kTypedSize + 5);
        if (kind < kTypedSize) {
            const char32_t ch = kTyped[kind];
            std::optional<Fire> fire = matcher.type(ch);
            std::optional<Expected> expected = model.type(ch);
            if (fire.has_value() != expected.has_value()) std::abort();
            if (!fire) continue;
            if (fire->erase != expected->erase || fire->text != expected->text) std::abort();
            if (!matcher.is_current(*fire)) std::abort();
            // The copy lets the loop check that this report raised its own count by one and left
            // all others as they were.
            const std::vector<int> before = reports;
            fire->report();
            for (std::size_t k = 0; k < kPoolSize; ++k) {
                if (reports[k] != before[k] + (k == expected->pool_index ? 1 : 0)) std::abort();
            }
            before_clear.push_back(std::move(*fire));
        } else if (kind == kTypedSize) {
            matcher.backspace();
            model.backspace();
        } else if (kind == kTypedSize + 1) {
            matcher.reset();
            model.reset();
        } else if (kind == kTypedSize + 2) {
            matcher.clear();
            model.clear();
            // A fire made before the registrations were removed is never performed after.
            for (const Fire& stale : before_clear)
                if (matcher.is_current(stale)) std::abort();
            before_clear.clear();
        } else {
            // An add takes the next byte as its pool index, or its own byte at the end of the
            // input.
            const std::uint8_t which = i + 1 < size ? data[++i] : op;
            add(which % kPoolSize);
        }
    }
    return 0;
}
