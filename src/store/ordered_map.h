#pragma once
#include <QHash>
#include <QString>
#include <utility>
#include <vector>

namespace brevix {

// A map that keeps insertion order and finds keys by hash. Replacing a value keeps its place;
// a key removed and added again goes to the end.
template <typename Value>
class OrderedMap {
public:
    using Entry = std::pair<QString, Value>;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const Entry& at_position(std::size_t i) const { return entries_[i]; }

    bool contains(const QString& key) const { return index_.contains(key); }

    const Value* find(const QString& key) const {
        const auto it = index_.constFind(key);
        return it == index_.cend() ? nullptr : &entries_[static_cast<std::size_t>(*it)].second;
    }
    Value* find(const QString& key) {
        const auto it = index_.constFind(key);
        return it == index_.cend() ? nullptr : &entries_[static_cast<std::size_t>(*it)].second;
    }

    // The value under `key`, appended with a default value when missing.
    Value& operator[](const QString& key) {
        if (Value* v = find(key)) return *v;
        index_.insert(key, static_cast<qsizetype>(entries_.size()));
        return entries_.emplace_back(key, Value{}).second;
    }

    void insert_or_assign(const QString& key, Value value) { (*this)[key] = std::move(value); }

    bool erase(const QString& key) {
        const auto it = index_.constFind(key);
        if (it == index_.cend()) return false;
        const auto pos = static_cast<std::size_t>(*it);
        index_.erase(it);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(pos));
        for (std::size_t i = pos; i < entries_.size(); ++i)
            index_[entries_[i].first] = static_cast<qsizetype>(i);
        return true;
    }

    // Gives an entry a new key in the same place; false when `from` is missing or `to` is taken.
    bool rename(const QString& from, const QString& to) {
        if (from == to) return contains(from);
        const auto it = index_.constFind(from);
        if (it == index_.cend() || contains(to)) return false;
        const qsizetype pos = *it;
        index_.erase(it);
        index_.insert(to, pos);
        entries_[static_cast<std::size_t>(pos)].first = to;
        return true;
    }

    friend bool operator==(const OrderedMap& a, const OrderedMap& b) { return a.entries_ == b.entries_; }

private:
    std::vector<Entry> entries_;
    QHash<QString, qsizetype> index_;
};

}  // namespace brevix
