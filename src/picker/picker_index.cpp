#include "picker/picker_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

namespace brevix {

namespace {

// Case folded, so that "Straße" and "STRASSE" meet (Qt folds one letter to one letter, and keeps ß).
QString folded(const QString& text) {
    return text.toCaseFolded().replace(QChar(0x00df), QStringLiteral("ss"));
}

// Runs of letters, digits, marks and '_', as a regular expression's \w would find them, without
// its cost: the index splits every text of every shortcut.
QStringList words_of(const QString& text) {
    QStringList words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool in_word = i < text.size() &&
                             (text[i].isLetterOrNumber() || text[i].isMark() || text[i] == QLatin1Char('_'));
        if (in_word && start < 0) start = i;
        if (!in_word && start >= 0) {
            words << text.mid(start, i - start);
            start = -1;
        }
    }
    return words;
}

// Which characters `word` holds, folded into 64 bits; two characters may share a bit, so a character
// may look present that is not, never the other way round.
std::uint64_t letters_of(QStringView word) {
    std::uint64_t letters = 0;
    for (const QChar ch : word) letters |= std::uint64_t{1} << (ch.unicode() % 64);
    return letters;
}

// How many typos a query word of this length forgives.
int typos_allowed(qsizetype length) {
    return length >= 8 ? 2 : length >= 4 ? 1 : 0;
}

constexpr int kExactShortcut = 100;
constexpr int kShortcutPrefix = 60;
constexpr int kWordPrefix = 40;
constexpr int kAnywhere = 25;
constexpr int kTypo = 12;

}  // namespace

int edit_distance(QStringView a, QStringView b, int most) {
    if (std::abs(a.size() - b.size()) > most) return most + 1;
    // Words are short: three rows on the stack; a longer word is no typo of a word typed in search.
    constexpr qsizetype kLongest = 63;
    if (b.size() > kLongest) return most + 1;
    const auto n = static_cast<std::size_t>(b.size());
    std::array<int, kLongest + 1> rows[3];
    auto* before_last = &rows[0];
    auto* last = &rows[1];
    auto* row = &rows[2];
    for (std::size_t j = 0; j <= n; ++j) (*last)[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        (*row)[0] = static_cast<int>(i);
        int smallest = (*row)[0];
        for (std::size_t j = 1; j <= n; ++j) {
            const auto bj = static_cast<qsizetype>(j);
            const int cost = a[i - 1] == b[bj - 1] ? 0 : 1;
            int value = std::min({(*last)[j] + 1, (*row)[j - 1] + 1, (*last)[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[bj - 2] && a[i - 2] == b[bj - 1])
                value = std::min(value, (*before_last)[j - 2] + 1);
            (*row)[j] = value;
            smallest = std::min(smallest, value);
        }
        if (smallest > most) return most + 1;
        std::swap(before_last, last);
        std::swap(last, row);
    }
    return std::min((*last)[n], most + 1);
}

PickerIndex::PickerIndex(std::vector<PickerItem> items) : items_(std::move(items)) {
    std::vector<std::pair<QString, std::uint32_t>> all;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const auto id = static_cast<std::uint32_t>(i);
        const QString shortcut = folded(items_[i].shortcut);
        shortcuts_.emplace_back(shortcut, id);
        for (const QString& word : words_of(shortcut + QLatin1Char('\n') + folded(items_[i].text)))
            all.emplace_back(word, id);
    }
    std::sort(shortcuts_.begin(), shortcuts_.end());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    for (auto& [word, id] : all) {
        if (words_.empty() || words_.back() != word) {
            letters_.push_back(letters_of(word));
            words_.push_back(std::move(word));
            holders_.emplace_back();
        }
        holders_.back().push_back(id);
    }
}

void PickerIndex::match_word(const QString& word, std::vector<int>& best) const {
    std::size_t reached = 0;
    const auto reach = [&](std::uint32_t id, int quality) {
        if (best[id] == 0) ++reached;
        best[id] = std::max(best[id], quality);
    };
    // Shortcuts that are, or start with, the word.
    auto it = std::lower_bound(shortcuts_.begin(), shortcuts_.end(), std::make_pair(word, std::uint32_t{0}));
    for (; it != shortcuts_.end() && it->first.startsWith(word); ++it)
        reach(it->second, it->first == word ? kExactShortcut : kShortcutPrefix);
    // Words that start with it: one range of the sorted words.
    const auto first = std::lower_bound(words_.begin(), words_.end(), word);
    auto last = first;
    for (; last != words_.end() && last->startsWith(word); ++last) {
        for (std::uint32_t id : holders_[static_cast<std::size_t>(last - words_.begin())])
            reach(id, kWordPrefix);
    }
    // Only when that finds nothing: the word inside other words, then words one or two typos away.
    if (reached > 0) return;
    const int typos = typos_allowed(word.size());
    const std::uint64_t letters = letters_of(word);
    for (std::size_t w = 0; w < words_.size(); ++w) {
        if (w == static_cast<std::size_t>(first - words_.begin())) {
            w = static_cast<std::size_t>(last - words_.begin());
            if (w >= words_.size()) break;
        }
        // Each character of the word that the candidate lacks takes an edit at least.
        const int lacking = std::popcount(letters & ~letters_[w]);
        if (lacking > typos) continue;
        const QString& candidate = words_[w];
        int quality = 0;
        if (lacking == 0 && candidate.size() > word.size() && candidate.contains(word)) {
            quality = kAnywhere;
        } else if (typos > 0) {
            // A typo in a word still being typed: compare with the start of the longer word too.
            const QStringView against = candidate.size() > word.size() + typos
                                            ? QStringView(candidate).left(word.size())
                                            : QStringView(candidate);
            if (edit_distance(word, against, typos) <= typos) quality = kTypo;
        }
        if (quality > 0) {
            for (std::uint32_t id : holders_[w]) reach(id, quality);
        }
    }
}

std::vector<std::size_t> PickerIndex::search(const QString& query, std::size_t limit,
                                             const Uses& uses) const {
    const QStringList words = words_of(folded(query));
    std::vector<int> total(items_.size(), words.isEmpty() ? 1 : 0);
    std::vector<int> best(items_.size());
    for (qsizetype w = 0; w < words.size(); ++w) {
        std::fill(best.begin(), best.end(), 0);
        match_word(words[w], best);
        // Every word must match.
        for (std::size_t i = 0; i < total.size(); ++i)
            total[i] = best[i] > 0 && (w == 0 || total[i] > 0) ? total[i] + best[i] : 0;
    }
    struct Match {
        std::size_t position;
        int score;
        PickerUse use;
    };
    std::vector<Match> matches;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (total[i] > 0) matches.push_back({i, total[i], uses ? uses(items_[i]) : PickerUse{}});
    }
    const auto better = [](const Match& a, const Match& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.use.last != b.use.last) return a.use.last > b.use.last;
        if (a.use.count != b.use.count) return a.use.count > b.use.count;
        return a.position < b.position;
    };
    const std::size_t kept = std::min(limit, matches.size());
    std::partial_sort(matches.begin(), matches.begin() + static_cast<std::ptrdiff_t>(kept), matches.end(),
                      better);
    std::vector<std::size_t> result;
    result.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) result.push_back(matches[i].position);
    return result;
}

}  // namespace brevix
