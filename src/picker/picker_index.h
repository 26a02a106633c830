#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace brevix {

// One shortcut as the picker shows and finds it.
struct PickerItem {
    QString category;
    QString shortcut;
    QString text;
};

// How much a shortcut was used: how often, and when last (any increasing clock; 0: never).
struct PickerUse {
    std::uint64_t count = 0;
    std::int64_t last = 0;
};

// Finds shortcuts by any words of their shortcut or text, in any letter case and word order, forgiving
// a typo in longer words; the best matches first, and among equals the ones used most recently, then
// most often. Built once per change of the shortcuts; a search reads it only.
class PickerIndex final {
public:
    using Uses = std::function<PickerUse(const PickerItem&)>;

    explicit PickerIndex(std::vector<PickerItem> items = {});

    // Positions in `items()` of at most `limit` matches of `query`, best first. An empty query lists
    // everything by use.
    std::vector<std::size_t> search(const QString& query, std::size_t limit, const Uses& uses) const;

    const std::vector<PickerItem>& items() const { return items_; }

private:
    struct Folded {
        QString shortcut;
        QString all;  // shortcut and text, folded, to find a word anywhere
        QStringList words;
    };
    int score(const Folded& item, const QStringList& query) const;

    std::vector<PickerItem> items_;
    std::vector<Folded> folded_;
};

// The number of single-character edits (insert, delete, replace, swap of neighbours) between `a` and
// `b`, or `most + 1` when it is larger than `most`.
int edit_distance(const QString& a, const QString& b, int most);

}  // namespace brevix
