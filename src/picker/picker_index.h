#pragma once
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QStringView>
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
    using Ids = std::vector<std::uint32_t>;
    // Sets, for every item `word` reaches, how well it matches there (the best of its places).
    void match_word(const QString& word, std::vector<int>& best) const;

    std::vector<PickerItem> items_;
    // Every word of every shortcut and text, folded and sorted, with the items that hold it.
    std::vector<QString> words_;
    std::vector<Ids> holders_;
    // Per word, which characters it holds (folded into 64 bits): a word that lacks more of the query's
    // characters than the typos allowed cannot be a match, and is passed over without comparing.
    std::vector<std::uint64_t> letters_;
    // The folded shortcuts, sorted, with their items.
    std::vector<std::pair<QString, std::uint32_t>> shortcuts_;
};

// The number of single-character edits (insert, delete, replace, swap of neighbours) between `a` and
// `b`, or `most + 1` when it is larger than `most`.
int edit_distance(QStringView a, QStringView b, int most);

}  // namespace brevix

Q_DECLARE_METATYPE(brevix::PickerItem)
