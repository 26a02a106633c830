#include "picker/picker_index.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace brevix {

namespace {

// Case folded, so that "Straße" and "STRASSE" meet (Qt folds one letter to one letter, and keeps ß).
QString folded(const QString& text) {
    return text.toCaseFolded().replace(QChar(0x00df), QStringLiteral("ss"));
}

QStringList words_of(const QString& text) {
    static const QRegularExpression kBetweenWords(QStringLiteral("[^\\w]+"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
    return text.split(kBetweenWords, Qt::SkipEmptyParts);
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

int edit_distance(const QString& a, const QString& b, int most) {
    if (std::abs(a.size() - b.size()) > most) return most + 1;
    const auto n = static_cast<std::size_t>(b.size());
    std::vector<int> before_last(n + 1), last(n + 1), row(n + 1);
    std::iota(last.begin(), last.end(), 0);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        row[0] = static_cast<int>(i);
        int smallest = row[0];
        for (std::size_t j = 1; j <= n; ++j) {
            const int cost = a[i - 1] == b[static_cast<qsizetype>(j) - 1] ? 0 : 1;
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[static_cast<qsizetype>(j) - 2] &&
                a[i - 2] == b[static_cast<qsizetype>(j) - 1])
                row[j] = std::min(row[j], before_last[j - 2] + 1);
            smallest = std::min(smallest, row[j]);
        }
        if (smallest > most) return most + 1;
        std::swap(before_last, last);
        std::swap(last, row);
    }
    return std::min(last[n], most + 1);
}

PickerIndex::PickerIndex(std::vector<PickerItem> items) : items_(std::move(items)) {
    folded_.reserve(items_.size());
    for (const PickerItem& item : items_) {
        Folded f;
        f.shortcut = folded(item.shortcut);
        f.all = f.shortcut + QLatin1Char('\n') + folded(item.text);
        f.words = words_of(f.all);
        folded_.push_back(std::move(f));
    }
}

int PickerIndex::score(const Folded& item, const QStringList& query) const {
    int total = 0;
    for (const QString& word : query) {
        int best = 0;
        if (item.shortcut == word) {
            best = kExactShortcut;
        } else if (item.shortcut.startsWith(word)) {
            best = kShortcutPrefix;
        } else if (std::any_of(item.words.begin(), item.words.end(),
                               [&](const QString& w) { return w.startsWith(word); })) {
            best = kWordPrefix;
        } else if (item.all.contains(word)) {
            best = kAnywhere;
        } else if (const int typos = typos_allowed(word.size()); typos > 0) {
            for (const QString& w : item.words) {
                // A typo in a word still being typed: compare with the start of the longer word too.
                const QString& against = w.size() > word.size() + typos ? w.left(word.size()) : w;
                if (edit_distance(word, against, typos) <= typos) {
                    best = kTypo;
                    break;
                }
            }
        }
        if (best == 0) return 0;
        total += best;
    }
    return std::max(total, 1);
}

std::vector<std::size_t> PickerIndex::search(const QString& query, std::size_t limit,
                                             const Uses& uses) const {
    const QStringList words = words_of(folded(query));
    struct Match {
        std::size_t position;
        int score;
        PickerUse use;
    };
    std::vector<Match> matches;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const int s = words.isEmpty() ? 1 : score(folded_[i], words);
        if (s > 0) matches.push_back({i, s, uses ? uses(items_[i]) : PickerUse{}});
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
