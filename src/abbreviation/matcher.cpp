#include "matcher.h"

#include <utility>

#include "letter_case.h"

namespace brevix {

namespace {

constexpr std::size_t kMaxHistory = 1024;
constexpr std::size_t kKeptHistory = 512;

bool is_ending_key(char32_t ch) {
    return ch == U' ' || ch == U'\t' || ch == U'\n';
}

bool is_white_space(char32_t ch) {
    return is_ending_key(ch) || ch == U'\r' || ch == U'\v' || ch == U'\f' || ch == 0x00A0 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

}  // namespace

void Matcher::add(std::u32string shortcut, AbbreviationService::Replacement text,
                  AbbreviationService::Report report) {
    if (shortcut.empty()) return;
    std::lock_guard lock(entries_mutex_);
    const std::size_t length = shortcut.size();
    if (entries_.try_emplace(std::move(shortcut), Entry{std::move(text), std::move(report)}).second) {
        if (length > max_length_) max_length_ = length;
    }
}

bool Matcher::has_entries() const {
    std::lock_guard lock(entries_mutex_);
    return !entries_.empty();
}

void Matcher::clear() {
    std::lock_guard lock(entries_mutex_);
    entries_.clear();
    max_length_ = 0;
    ++generation_;
}

bool Matcher::is_current(const Fire& fire) const {
    std::lock_guard lock(entries_mutex_);
    return fire.generation == generation_;
}

std::optional<Matcher::Found> Matcher::find(const std::u32string& word) const {
    std::lock_guard lock(entries_mutex_);
    if (word.size() > max_length_) return std::nullopt;
    if (auto it = entries_.find(word); it != entries_.end())
        return Found{it->second, Form::kExact, generation_};
    const std::u32string lower = to_lower_text(word);
    if (lower == word) return std::nullopt;
    auto it = entries_.find(lower);
    if (it == entries_.end()) return std::nullopt;
    if (word == capitalize_first(lower)) return Found{it->second, Form::kCapitalized, generation_};
    if (word == to_upper_text(lower)) return Found{it->second, Form::kUpper, generation_};
    return std::nullopt;
}

std::u32string Matcher::current_word() const {
    if (word_start_ == 0 && !start_is_boundary_) return {};
    return history_.substr(word_start_);
}

void Matcher::trim_history() {
    if (history_.size() <= kMaxHistory) return;
    std::size_t cut = history_.size() - kKeptHistory;
    // Keep the white space in front of a word that starts right at the cut.
    if (word_start_ == cut) --cut;
    history_.erase(0, cut);
    if (word_start_ >= cut) {
        word_start_ -= cut;
    } else {
        word_start_ = 0;
    }
    start_is_boundary_ = false;
}

std::optional<Fire> Matcher::type(char32_t ch) {
    std::lock_guard lock(buffer_mutex_);
    if (!has_entries()) {
        // Nothing can fire, so nothing of what the user types is kept, not even for a moment.
        history_.clear();
        word_start_ = 0;
        start_is_boundary_ = true;
        return std::nullopt;
    }
    if (!is_ending_key(ch)) {
        history_.push_back(ch);
        if (is_white_space(ch)) word_start_ = history_.size();
        trim_history();
        return std::nullopt;
    }
    const std::u32string word = current_word();
    std::optional<Found> found;
    if (!word.empty()) found = find(word);
    if (!found) {
        history_.push_back(ch);
        word_start_ = history_.size();
        trim_history();
        return std::nullopt;
    }
    std::u32string text = found->entry.text ? found->entry.text() : std::u32string();
    if (found->form == Form::kCapitalized) text = capitalize_first(std::move(text));
    if (found->form == Form::kUpper) text = to_upper_text(std::move(text));
    text.push_back(ch);

    // After the replacement the caret stands behind it, so Backspace edits the replacement.
    history_ = text;
    word_start_ = history_.size();
    start_is_boundary_ = true;
    trim_history();
    return Fire{word.size() + 1, std::move(text), std::move(found->entry.report), found->generation};
}

void Matcher::backspace() {
    std::lock_guard lock(buffer_mutex_);
    if (history_.empty()) {
        // Whatever stood before the caret is unknown now, so it may have joined the next word.
        start_is_boundary_ = false;
        return;
    }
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
    history_.clear();
    word_start_ = 0;
    start_is_boundary_ = true;
}

}  // namespace brevix
