#pragma once
#include <QExplicitlySharedDataPointer>
#include <QHash>
#include <QSharedData>
#include <QString>
#include <utility>
#include <vector>

namespace brevix {

// A map that keeps insertion order and finds keys by hash. Replacing a value keeps its place;
// a key removed and added again goes to the end.
//
// Copies share their entries until one of them changes (as Qt's containers do), so a change made to a
// copy of a large map costs what the changed part holds, and a copy handed to another thread is read
// there while this thread goes on changing its own. A small map has no hash: Qt's smallest one takes
// several hundred bytes, more than a category of a few shortcuts holds.
template <typename Value>
class OrderedMap {
public:
    using Entry = std::pair<QString, Value>;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    OrderedMap() : d_(empty_data()) {}
    OrderedMap(const OrderedMap&) = default;
    OrderedMap& operator=(const OrderedMap&) = default;
    // What is moved from stays a valid empty map.
    OrderedMap(OrderedMap&& other) noexcept : d_(empty_data()) { d_.swap(other.d_); }
    OrderedMap& operator=(OrderedMap&& other) noexcept {
        if (this != &other) {
            d_.swap(other.d_);
            other.d_.reset(empty_data());
        }
        return *this;
    }
    ~OrderedMap() = default;

    const_iterator begin() const { return d_->entries.begin(); }
    const_iterator end() const { return d_->entries.end(); }
    std::size_t size() const { return d_->entries.size(); }
    bool empty() const { return d_->entries.empty(); }
    const Entry& at_position(std::size_t i) const { return d_->entries[i]; }

    bool contains(const QString& key) const { return position(key) >= 0; }

    const Value* find(const QString& key) const {
        const qsizetype at = position(key);
        return at < 0 ? nullptr : &d_->entries[static_cast<std::size_t>(at)].second;
    }
    Value* find(const QString& key) {
        const qsizetype at = position(key);
        if (at < 0) return nullptr;
        d_.detach();
        return &d_->entries[static_cast<std::size_t>(at)].second;
    }

    // The value under `key`, appended with a default value when missing.
    Value& operator[](const QString& key) {
        if (Value* v = find(key)) return *v;
        d_.detach();
        Data& d = *d_;
        d.entries.emplace_back(key, Value{});
        if (d.indexed()) {
            d.index.insert(key, static_cast<qsizetype>(d.entries.size() - 1));
        } else if (d.entries.size() > kUnindexed) {
            d.build_index();
        }
        return d.entries.back().second;
    }

    void insert_or_assign(const QString& key, Value value) { (*this)[key] = std::move(value); }

    bool erase(const QString& key) {
        const qsizetype at = position(key);
        if (at < 0) return false;
        d_.detach();
        Data& d = *d_;
        const auto pos = static_cast<std::size_t>(at);
        d.entries.erase(d.entries.begin() + static_cast<std::ptrdiff_t>(pos));
        if (d.indexed()) {
            d.index.remove(key);
            for (std::size_t i = pos; i < d.entries.size(); ++i)
                d.index[d.entries[i].first] = static_cast<qsizetype>(i);
        }
        return true;
    }

    // Gives an entry a new key in the same place; false when `from` is missing or `to` is taken.
    bool rename(const QString& from, const QString& to) {
        if (from == to) return contains(from);
        const qsizetype at = position(from);
        if (at < 0 || contains(to)) return false;
        d_.detach();
        Data& d = *d_;
        if (d.indexed()) {
            d.index.remove(from);
            d.index.insert(to, at);
        }
        d.entries[static_cast<std::size_t>(at)].first = to;
        return true;
    }

    friend bool operator==(const OrderedMap& a, const OrderedMap& b) {
        return a.d_ == b.d_ || a.d_->entries == b.d_->entries;
    }

private:
    // Up to this many entries a key is looked for one by one.
    static constexpr std::size_t kUnindexed = 8;

    struct Data : QSharedData {
        std::vector<Entry> entries;
        QHash<QString, qsizetype> index;

        bool indexed() const { return !index.isEmpty(); }
        void build_index() {
            index.reserve(static_cast<qsizetype>(entries.size()));
            for (std::size_t i = 0; i < entries.size(); ++i)
                index.insert(entries[i].first, static_cast<qsizetype>(i));
        }
    };

    // One empty map that every new map starts from, kept to the end of the process.
    static Data* empty_data() {
        static Data* const empty = [] {
            auto* d = new Data;
            d->ref.ref();
            return d;
        }();
        return empty;
    }

    qsizetype position(const QString& key) const {
        const Data& d = *d_;
        if (d.indexed()) return d.index.value(key, -1);
        for (std::size_t i = 0; i < d.entries.size(); ++i) {
            if (d.entries[i].first == key) return static_cast<qsizetype>(i);
        }
        return -1;
    }

    QExplicitlySharedDataPointer<Data> d_;
};

}  // namespace brevix
