#include "store/backup_file.h"

#include <QFile>
#include <QRegularExpression>
#include <optional>

#include "store/file_layout.h"
#include "store/json_layout.h"

namespace brevix {

namespace {

constexpr qsizetype kLongestQuotedName = 60;
constexpr qsizetype kLongestReaderDetail = 200;

QString from_utf8(const std::string& text) {
    return QString::fromStdString(text);
}

QString quoted(const QString& name) {
    if (name.size() <= kLongestQuotedName) return u'"' + name + u'"';
    return u'"' + name.left(kLongestQuotedName - 1) + QStringLiteral("\u2026\"");
}

QString kind_of(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object:
            return QStringLiteral("an object");
        case Json::value_t::array:
            return QStringLiteral("a list");
        case Json::value_t::string:
            return QStringLiteral("a text");
        case Json::value_t::boolean:
            return QStringLiteral("true or false");
        case Json::value_t::null:
            return QStringLiteral("null");
        default:
            return QStringLiteral("a number");
    }
}

// A key given twice keeps its first place and its last value, as JSON readers (and the data file's
// loader) settle duplicates.
OrderedMap<const Json*> members_of(const Json& object) {
    OrderedMap<const Json*> members;
    for (const auto& [key, value] : object.get_ref<const Json::object_t&>()) members[from_utf8(key)] = &value;
    return members;
}

// The shortcuts of one category, or the description of its first value that is not a text.
std::optional<Category> shortcuts_of(const Json& value, const QString& category_name, QString& error) {
    Category category;
    for (const auto& [shortcut, text] : members_of(value)) {
        if (!text->is_string()) {
            error = QStringLiteral(
                        "The shortcut %1 in the category %2 has %3 as its text; a text in quotes "
                        "was expected.")
                        .arg(quoted(shortcut), quoted(category_name), kind_of(*text));
            return std::nullopt;
        }
        category.insert_or_assign(shortcut, from_utf8(text->get_ref<const std::string&>()));
    }
    return category;
}

std::optional<CategoryMap> categories_of(const Json& value, QString& error) {
    CategoryMap map;
    for (const auto& [name, shortcuts] : members_of(value)) {
        if (!shortcuts->is_object()) {
            error = QStringLiteral(
                        "The category %1 holds %2; an object of shortcuts and their texts was "
                        "expected.")
                        .arg(quoted(name), kind_of(*shortcuts));
            return std::nullopt;
        }
        auto category = shortcuts_of(*shortcuts, name, error);
        if (!category) return std::nullopt;
        map.insert_or_assign(name, std::move(*category));
    }
    return map;
}

// A data file holds "snippets" (a category map) and may hold "expansions" (a number), nothing else.
std::optional<CategoryMap> data_file_snippets(const Json& root) {
    const auto members = members_of(root);
    const Json* const* snippets = members.find(QStringLiteral("snippets"));
    if (!snippets) return std::nullopt;
    for (const auto& [key, value] : members) {
        if (key == QLatin1String("expansions") && value->is_number()) continue;
        if (key != QLatin1String("snippets")) return std::nullopt;
    }
    if (!(*snippets)->is_object()) return std::nullopt;
    QString ignored;
    return categories_of(**snippets, ignored);
}

}  // namespace

QByteArray backup_file_bytes(const CategoryMap& map) {
    FileLayoutWriter writer;
    writer.category_map(map);
    return writer.take();
}

QString describe_json_error(const std::exception& error) {
    QString what = QString::fromUtf8(error.what());
    // "[json.exception.parse_error.101] parse error at line 2, column 5: syntax error while ..."
    static const QRegularExpression kPrefix(QStringLiteral(R"(^\[json\.exception\.[a-z_]+\.\d+\] )"));
    static const QRegularExpression kPlace(QStringLiteral(R"(^parse error at line (\d+), column (\d+): )"));
    what.remove(kPrefix);
    QString place;
    if (const auto m = kPlace.match(what); m.hasMatch()) {
        place = QStringLiteral(" at line %1, column %2").arg(m.captured(1), m.captured(2));
        what.remove(0, m.capturedLength());
    }
    if (what.size() > kLongestReaderDetail) what = what.left(kLongestReaderDetail - 1) + u'\u2026';
    return QStringLiteral("The file is not valid JSON%1: %2").arg(place, what);
}

ParsedBackup parse_backup_file(const QByteArray& bytes) {
    ParsedBackup out;
    Json root;
    try {
        root = parse_json_file_text(bytes);
    } catch (const Json::exception& e) {
        out.error = describe_json_error(e);
        return out;
    }
    if (!root.is_object()) {
        out.error =
            QStringLiteral("The file holds %1; a backup holds an object of categories.").arg(kind_of(root));
        return out;
    }

    QString error;
    if (is_flat_map(root)) {
        auto category = shortcuts_of(root, kImportedCategory, error);
        if (!category) {
            out.error = error + QStringLiteral(" Nothing was imported.");
            return out;
        }
        out.categories[kImportedCategory] = std::move(*category);
        out.kind = ParsedBackup::Kind::Backup;
        return out;
    }
    if (auto map = categories_of(root, error)) {
        out.categories = std::move(*map);
        out.kind = ParsedBackup::Kind::Backup;
        return out;
    }
    if (auto snippets = data_file_snippets(root)) {
        out.categories = std::move(*snippets);
        out.kind = ParsedBackup::Kind::DataFile;
        return out;
    }
    out.error = error + QStringLiteral(" Nothing was imported.");
    return out;
}

ParsedBackup read_backup_file(const QString& path) {
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) bytes = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        ParsedBackup out;
        out.error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return out;
    }
    return parse_backup_file(bytes);
}

void merge_backup(CategoryMap& into, const CategoryMap& from) {
    for (const auto& [name, shortcuts] : from) {
        Category& category = into[name];
        for (const auto& [shortcut, text] : shortcuts) category.insert_or_assign(shortcut, text);
    }
}

}  // namespace brevix
