#include "store/json_layout.h"

#include <QStringDecoder>
#include <algorithm>

namespace brevix {

namespace {

std::string utf8(const QString& text) {
    return text.toStdString();
}
QString from_utf8(const std::string& text) {
    return text_from_utf8(text);
}

// ordered_json finds keys by a linear scan; our keys are unique already, so append directly.
void append_member(Json& object, std::string key, Json value) {
    auto& members = static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>());
    members.emplace_back(std::move(key), std::move(value));
}

// Builds the value the way the DOM parser does, but appends object members without its linear
// search for duplicates, which made large files quadratic. Duplicates are settled by the readers.
class FastDomBuilder final : public nlohmann::json_sax<Json> {
public:
    FastDomBuilder(Json& root, const ParseControl& control, std::size_t total, int percent_at_end)
        : root_(root), control_(control), total_(total == 0 ? 1 : total), percent_at_end_(percent_at_end) {}

    bool null() override { return put(Json(nullptr)); }
    bool boolean(bool v) override { return put(Json(v)); }
    bool number_integer(number_integer_t v) override { return put(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return put(Json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return put(Json(v)); }
    bool string(string_t& v) override {
        seen_ += v.size() + 2;
        return put(Json(std::move(v)));
    }
    bool binary(binary_t& v) override { return put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool key(string_t& k) override {
        // The quotes, the colon and the indentation of a member in the files' layout, roughly.
        seen_ += k.size() + 8;
        key_ = std::move(k);
        return watched();
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override { return close(); }
    // The reader reports a number too large for a double ("1e400") here too, as out_of_range.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        if (const auto* syntax = dynamic_cast<const nlohmann::detail::parse_error*>(&e)) throw *syntax;
        if (const auto* range = dynamic_cast<const nlohmann::detail::out_of_range*>(&e)) throw *range;
        throw nlohmann::detail::other_error::create(501, e.what(), nullptr);
    }

    bool cancelled() const { return cancelled_; }

private:
    // Checked every few thousand members, so a cancel is seen at once and costs nothing.
    bool watched() {
        if (++calls_ % 4096 != 0) return true;
        if (control_.cancel && control_.cancel->load(std::memory_order_relaxed)) {
            cancelled_ = true;
            return false;
        }
        if (control_.percent) {
            const auto percent =
                static_cast<int>(std::min<std::size_t>(seen_, total_) * percent_at_end_ / total_);
            control_.percent->store(percent, std::memory_order_relaxed);
        }
        return true;
    }

    Json* place(Json value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        append_member(parent, std::move(key_), std::move(value));
        return &static_cast<Json::object_t::Container&>(parent.get_ref<Json::object_t&>()).back().second;
    }
    bool put(Json value) {
        place(std::move(value));
        return true;
    }
    bool open(Json value) {
        stack_.push_back(place(std::move(value)));
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    Json& root_;
    std::vector<Json*> stack_;
    std::string key_;
    const ParseControl& control_;
    std::size_t total_;
    int percent_at_end_;
    std::size_t seen_ = 0;
    std::size_t calls_ = 0;
    bool cancelled_ = false;
};

}  // namespace

QString text_from_utf8(std::string_view utf8) {
    if (!utf8.starts_with("\xEF\xBB\xBF"))
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

std::string layout_json(const Json& value) {
    // Invalid UTF-16 in memory (a lone surrogate) is written as U+FFFD rather than failing the save.
    return value.dump(2, ' ', true, Json::error_handler_t::replace);
}

Json category_map_to_json(const CategoryMap& map) {
    Json out = Json::object();
    for (const auto& [name, category] : map) {
        Json shortcuts = Json::object();
        for (const auto& [shortcut, text] : category) append_member(shortcuts, utf8(shortcut), utf8(text));
        append_member(out, utf8(name), std::move(shortcuts));
    }
    return out;
}

const Json* last_member(const Json& object, std::string_view key) {
    const Json* found = nullptr;
    for (const auto& [k, v] : object.get_ref<const Json::object_t&>()) {
        if (k == key) found = &v;
    }
    return found;
}

std::optional<Category> category_from_json(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    Category category;
    for (const auto& [shortcut, text] : value.items()) {
        if (!text.is_string()) return std::nullopt;
        category.insert_or_assign(from_utf8(shortcut), from_utf8(text.get<std::string>()));
    }
    return category;
}

std::optional<CategoryMap> category_map_from_json(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    CategoryMap map;
    for (const auto& [name, shortcuts] : value.items()) {
        auto category = category_from_json(shortcuts);
        if (!category) return std::nullopt;
        map.insert_or_assign(from_utf8(name), std::move(*category));
    }
    return map;
}

bool is_flat_map(const Json& value) {
    if (!value.is_object() || value.empty()) return false;
    // A key given twice keeps its first place and its last value, so test that value.
    return last_member(value, value.items().begin().key())->is_string();
}

Json parse_json_file_text(QByteArrayView bytes, const ParseControl& control, int percent_at_end) {
    std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    Json root;
    FastDomBuilder builder(root, control, text.size(), percent_at_end);
    Json::sax_parse(text, &builder);
    if (builder.cancelled()) throw ParseCancelled{};
    return root;
}

}  // namespace brevix
