#include "matcher.h"

#include <algorithm>
#include <utility>

#include "letter_case.h"

namespace brevix {

namespace {

// Characters kept beyond the longest shortcut and the white space before it, so that a word typed a
// little too far can still be corrected with Backspace and expand.
constexpr std::size_t kBackspaceSlack = 16;

bool is_ending_key(char32_t ch) {
    return ch == U' ' || ch == U'\t' || ch == U'\n';
}

bool is_white_space(char32_t ch) {
    return is_ending_key(ch) || ch == U'\r' || ch == U'\v' || ch == U'\f' || ch == 0x0085 || ch == 0x00A0 ||
           ch == 0x1680 || (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F ||
           ch == 0x205F || ch == 0x3000;
}

// Overwrites the whole buffer, spare capacity included, in a way the compiler may not drop.
void overwrite(std::u32string& text) {
    text.resize(text.capacity());
    volatile char32_t* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
    text.clear();
}

// A copy of typed characters that is overwritten when it goes out of scope.
struct WipedText {
    std::u32string text;
    ~WipedText() { overwrite(text); }
};

// A table of fewer entries than this is freed at once when cleared.
constexpr std::size_t kFreedAtOnce = 4096;
// Entries of cleared tables freed with each one added: more than one, so that a smaller map that comes
// back frees the old one all the same.
constexpr int kFreedPerAddition = 3;

}  // namespace

std::size_t Matcher::WordHash::operator()(std::u32string_view word) const noexcept {
    return std::hash<std::u32string_view>{}(word);
}

Matcher::~Matcher() {
    overwrite(history_);
}

void Matcher::add(std::u32string shortcut, AbbreviationService::Replacement text,
                  AbbreviationService::Report report) {
    add_entry(std::move(shortcut), Entry{std::move(text), std::move(report), {}});
}

void Matcher::add_asking(std::u32string shortcut, AbbreviationService::Ask ask) {
    add_entry(std::move(shortcut), Entry{{}, {}, std::move(ask)});
}

void Matcher::add_entry(std::u32string shortcut, Entry entry) {
    if (shortcut.empty()) return;
    std::lock_guard lock(entries_mutex_);
    for (int n = 0; n < kFreedPerAddition && !cleared_.empty(); ++n) {
        Entries& oldest = cleared_.front();
        oldest.erase(oldest.begin());
        if (oldest.empty()) cleared_.erase(cleared_.begin());
    }
    const std::size_t length = shortcut.size();
    if (entries_.try_emplace(std::move(shortcut), std::move(entry)).second) {
        if (length > max_length_) max_length_ = length;
    }
}

std::size_t Matcher::longest() const {
    std::lock_guard lock(entries_mutex_);
    return max_length_;
}

void Matcher::clear() {
    std::lock_guard lock(entries_mutex_);
    // Freeing some hundred thousand entries at once would hold the caller (the UI thread) and every key
    // waiting for the lock for a good part of a second. As a rule as many come back, and each added
    // frees a few: the freed memory is what the new ones take.
    if (entries_.size() < kFreedAtOnce) {
        entries_.clear();
    } else {
        const std::size_t count = entries_.size();
        cleared_.push_back(std::move(entries_));
        entries_ = Entries();
        // Grown to that many one rehash after another, some additions would take tens of milliseconds.
        entries_.reserve(count);
    }
    max_length_ = 0;
    ++generation_;
}

bool Matcher::is_current(const Fire& fire) const {
    std::lock_guard lock(entries_mutex_);
    return fire.generation == generation_;
}

std::optional<Matcher::Found> Matcher::find(std::u32string_view word) const {
    std::lock_guard lock(entries_mutex_);
    if (word.size() > max_length_) return std::nullopt;
    if (auto it = entries_.find(word); it != entries_.end())
        return Found{it->second, Form::kExact, generation_};
    const WipedText lower{to_lower_text(std::u32string(word))};
    if (lower.text == word) return std::nullopt;
    auto it = entries_.find(lower.text);
    if (it == entries_.end()) return std::nullopt;
    if (word == WipedText{capitalize_first(lower.text)}.text)
        return Found{it->second, Form::kCapitalized, generation_};
    if (word == WipedText{to_upper_text(lower.text)}.text)
        return Found{it->second, Form::kUpper, generation_};
    return std::nullopt;
}

std::u32string_view Matcher::current_word() const {
    if (word_start_ == 0 && !start_is_boundary_) return {};
    return std::u32string_view(history_).substr(word_start_);
}

void Matcher::push(char32_t ch) {
    if (history_.size() == history_.capacity()) {
        // Grow by hand so the old buffer is overwritten rather than freed with the keys in it.
        std::u32string larger;
        larger.reserve(std::max<std::size_t>(16, history_.capacity() * 2));
        larger.assign(history_);
        overwrite(history_);
        history_.swap(larger);
    }
    history_.push_back(ch);
}

void Matcher::trim_history(std::size_t keep) {
    if (history_.size() <= keep) return;
    const std::size_t cut = history_.size() - keep;
    std::copy(history_.begin() + static_cast<std::ptrdiff_t>(cut), history_.end(), history_.begin());
    volatile char32_t* p = history_.data();
    for (std::size_t i = keep; i < history_.size(); ++i) p[i] = 0;
    history_.resize(keep);
    word_start_ = word_start_ >= cut ? word_start_ - cut : 0;
    // The start of the kept part follows characters no longer known.
    start_is_boundary_ = false;
}

void Matcher::forget_history() {
    overwrite(history_);
    word_start_ = 0;
}

std::optional<Fire> Matcher::type(char32_t ch, EndingKeySet ends) {
    std::lock_guard lock(buffer_mutex_);
    ends = ends.narrowed(ending_keys_);
    const std::size_t longest_shortcut = longest();
    if (longest_shortcut == 0) {
        // Nothing can fire, so nothing of what the user types is kept, not even for a moment; but a
        // word begun now is not known to start where typing goes on after a registration.
        forget_history();
        start_is_boundary_ = is_white_space(ch);
        return std::nullopt;
    }
    // The longest shortcut, the white space before it, and room for corrections.
    const std::size_t keep = longest_shortcut + 1 + kBackspaceSlack;
    if (!ends.ends(ch)) {
        push(ch);
        if (is_white_space(ch)) word_start_ = history_.size();
        trim_history(keep);
        return std::nullopt;
    }
    const std::u32string_view word = current_word();
    std::optional<Found> found;
    if (!word.empty()) found = find(word);
    if (!found) {
        push(ch);
        if (is_white_space(ch)) word_start_ = history_.size();
        trim_history(keep);
        return std::nullopt;
    }
    const std::size_t erase = word.size() + 1;
    std::size_t erase_utf8_bytes = 1;
    for (const char32_t c : word) erase_utf8_bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    std::u32string typed(word);
    typed.push_back(ch);
    if (found->entry.ask) {
        // The word stays as typed, ending key and all, while the user is asked: what follows starts
        // a new word either way.
        forget_history();
        start_is_boundary_ = true;
        word_start_ = 0;
        Fire fire{erase,
                  erase_utf8_bytes,
                  {},
                  std::move(typed),
                  {},
                  std::move(found->entry.ask),
                  found->generation};
        return fire;
    }
    std::u32string text = found->entry.text ? found->entry.text() : std::u32string();
    if (found->form == Form::kCapitalized) text = capitalize_first(std::move(text));
    if (found->form == Form::kUpper) text = to_upper_text(std::move(text));
    text.push_back(ch);

    // After the replacement the caret stands behind it, so Backspace edits the replacement.
    forget_history();
    start_is_boundary_ = true;
    const std::size_t from = text.size() > keep ? text.size() - keep : 0;
    for (std::size_t i = from; i < text.size(); ++i) push(text[i]);
    if (from > 0) start_is_boundary_ = false;
    word_start_ = history_.size();
    return Fire{erase, erase_utf8_bytes, std::move(text), std::move(typed), std::move(found->entry.report),
                {},    found->generation};
}

void Matcher::backspace() {
    std::lock_guard lock(buffer_mutex_);
    if (history_.empty()) {
        // Whatever stood before the caret is unknown now, so it may have joined the next word.
        start_is_boundary_ = false;
        return;
    }
    history_.back() = 0;
    history_.pop_back();
    if (word_start_ > history_.size()) {
        word_start_ = 0;
        for (std::size_t i = history_.size(); i > 0; --i) {
            if (is_white_space(history_[i - 1])) {
                word_start_ = i;
                break;
            }
        }
    }
}

void Matcher::reset() {
    std::lock_guard lock(buffer_mutex_);
    forget_history();
    start_is_boundary_ = true;
}

void Matcher::lose_track() {
    std::lock_guard lock(buffer_mutex_);
    forget_history();
    start_is_boundary_ = false;
}

void Matcher::set_ending_keys(EndingKeySet ends) {
    std::lock_guard lock(buffer_mutex_);
    ending_keys_ = ends;
}

EndingKeySet Matcher::ending_keys() const {
    std::lock_guard lock(buffer_mutex_);
    return ending_keys_;
}

}  // namespace brevix
