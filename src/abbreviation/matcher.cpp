#include "matcher.h"

#include <utility>

namespace brevix {

namespace {

bool is_ending_key(char32_t ch) {
    return ch == U' ' || ch == U'\t' || ch == U'\n';
}

}  // namespace

void Matcher::add(std::u32string shortcut, AbbreviationService::Replacement text,
                  AbbreviationService::Report report) {
    std::lock_guard lock(mutex_);
    // The first registration of a shortcut wins, so the first category in map order decides.
    entries_.try_emplace(std::move(shortcut), Entry{std::move(text), std::move(report)});
}

void Matcher::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

std::optional<Fire> Matcher::type(char32_t ch) {
    std::lock_guard lock(mutex_);
    if (!is_ending_key(ch)) {
        word_.push_back(ch);
        return std::nullopt;
    }
    std::optional<Fire> fire;
    if (!word_.empty()) {
        if (auto it = entries_.find(word_); it != entries_.end()) {
            fire = Fire{word_.size() + 1, it->second.text() + ch, it->second.report};
        }
    }
    word_.clear();
    return fire;
}

void Matcher::backspace() {
    std::lock_guard lock(mutex_);
    if (!word_.empty()) word_.pop_back();
}

void Matcher::reset() {
    std::lock_guard lock(mutex_);
    word_.clear();
}

}  // namespace brevix
