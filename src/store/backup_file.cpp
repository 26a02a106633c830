/*
 * Writes backups, reads them back and merges them into a category map. A backup is an object of
 * categories with their shortcuts, or a flat object of shortcuts, which all go into the category
 * kImportedCategory. Parsing checks in a fixed order: JSON syntax, bytes after the data, the kind
 * of the root, a data file in place of a backup, duplicates, and last the conversion into maps.
 * Parsing only fills its own result; the caller's map changes in merge_backup alone, so a refused
 * file leaves it untouched.
 */
#include "store/backup_file.h"

#include <QRegularExpression>
#include <optional>

#include "store/file_access.h"
#include "store/file_layout.h"
#include "store/file_problems.h"

namespace brevix {

namespace {

constexpr qsizetype kLongestReaderDetail = 200;
constexpr int kPercentAfterParsing = 80;

QString from_utf8(const std::string& text) {
    return text_from_utf8(text);
}

// The first key given twice in `object`, described, or empty.
QString first_duplicate(const Json& object, const QString& what) {
    const auto duplicates = duplicate_keys(object);
    // The caller's `what` must hold %1, the place for the name.
    if (duplicates.empty()) return {};
    return what.arg(quoted_name(text_from_utf8(duplicates.front())));
}

// A name given twice would lose its earlier shortcuts or text in the merge.
QString duplicate_problem(const Json& root, bool flat) {
    // In a flat file the root's own keys are the shortcuts, so there is no second level to search.
    if (flat)
        return first_duplicate(root, QStringLiteral("The shortcut %1 is given more than once in the file."));
    QString problem =
        first_duplicate(root, QStringLiteral("The category %1 is given more than once in the file."));
    if (!problem.isEmpty()) return problem;
    for (const auto& [name, shortcuts] : root.get_ref<const Json::object_t&>()) {
        // Passed over here: a category of the wrong kind is reported by categories_of.
        if (!shortcuts.is_object()) continue;
        const auto duplicates = duplicate_keys(shortcuts);
        if (duplicates.empty()) continue;
        return QStringLiteral("The shortcut %1 is given more than once in the category %2.")
            .arg(quoted_name(text_from_utf8(duplicates.front())), quoted_name(from_utf8(name)));
    }
    return {};
}

void report_progress(const ParseControl& control, std::size_t done, std::size_t total) {
    // The caller may not want progress, and a total of 0 would divide by zero below.
    if (!control.percent || total == 0) return;
    const auto span = static_cast<std::size_t>(100 - kPercentAfterParsing);
    // Multiplies before dividing, to keep the fraction: 1024 of 4096 gives 80 + 1024 * 20 / 4096 =
    // 85. Relaxed order is enough, as the number guards no other data.
    control.percent->store(kPercentAfterParsing + static_cast<int>(done * span / total),
                           std::memory_order_relaxed);
}

bool is_cancelled(const ParseControl& control) {
    return control.cancel && control.cancel->load(std::memory_order_relaxed);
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
        // Signed, unsigned and floating numbers are separate types in the library and all end
        // here.
        default:
            return QStringLiteral("a number");
    }
}

// A key given twice keeps its first place and its last value, as JSON readers (and the data file's
// loader) settle duplicates.
OrderedMap<const Json*> members_of(const Json& object) {
    // Holds pointers into `object`, which must outlive the result unchanged and must be a JSON
    // object, or get_ref throws. For {"a":1,"b":2,"a":3} the result is a with 3, then b with 2.
    OrderedMap<const Json*> members;
    for (const auto& [key, value] : object.get_ref<const Json::object_t&>()) members[from_utf8(key)] = &value;
    return members;
}

// The shortcuts of one category; fails with the description of its first value that is not a text.
Result<Category> shortcuts_of(const Json& value, const QString& category_name) {
    Category category;
    for (const auto& [shortcut, text] : members_of(value)) {
        if (!text->is_string()) {
            return fail(
                QStringLiteral("The shortcut %1 in the category %2 has %3 as its text; a text in quotes "
                               "was expected.")
                    .arg(quoted_name(shortcut), quoted_name(category_name), kind_of(*text))
                    .toStdString());
        }
        category.insert_or_assign(shortcut, from_utf8(text->get_ref<const std::string&>()));
    }
    return category;
}

// Sets `cancelled` when it stops for the control's cancel flag.
Result<CategoryMap> categories_of(const Json& value, const ParseControl& control = {},
                                  bool* cancelled = nullptr) {
    CategoryMap map;
    const auto members = members_of(value);
    std::size_t done = 0;
    for (const auto& [name, shortcuts] : members) {
        // Looks at the flag and reports only at every 1024th category, to keep the loop cheap.
        // With 1500 categories that happens once, at 1024, and reports 80 + 1024 * 20 / 1500 = 93.
        if (++done % 1024 == 0) {
            // Without `cancelled` the flag is not obeyed: the caller could not tell a stop from a
            // faulty file.
            if (is_cancelled(control) && cancelled) {
                *cancelled = true;
                return fail("The import was cancelled.");
            }
            report_progress(control, done, members.size());
        }
        if (!shortcuts->is_object()) {
            return fail(QStringLiteral("The category %1 holds %2; an object of shortcuts and their texts was "
                                       "expected.")
                            .arg(quoted_name(name), kind_of(*shortcuts))
                            .toStdString());
        }
        auto category = shortcuts_of(*shortcuts, name);
        if (!category) return fail(category.error());
        map.insert_or_assign(name, std::move(*category));
    }
    return map;
}

// A data file holds "snippets" (an object of categories) and may hold "expansions", nothing else. A
// copy whose count is not a number, or whose map is damaged, is still a data file, not a backup.
bool is_data_file(const Json& root) {
    const auto members = members_of(root);
    // The map's values are pointers themselves, hence the double one; it is null when the key is
    // missing.
    const Json* const* snippets = members.find(QStringLiteral("snippets"));
    if (!snippets || !(*snippets)->is_object()) return false;
    for (const auto& [key, value] : members) {
        // One other key decides against a data file: "snippets" beside "mail" is a backup with two
        // categories.
        if (key != QLatin1String("expansions") && key != QLatin1String("snippets")) return false;
    }
    return true;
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
    // 199 characters and the ellipsis make exactly the limit of 200.
    if (what.size() > kLongestReaderDetail) what = what.left(kLongestReaderDetail - 1) + u'\u2026';
    return QStringLiteral("The file is not valid JSON%1: %2").arg(place, what);
}

ParsedBackup parse_backup_file(const QByteArray& bytes, const ParseControl& control) {
    ParsedBackup out;
    Json root;
    const qsizetype length = json_text_length(bytes);
    try {
        root = parse_json_file_text(QByteArrayView(bytes).first(length), control, kPercentAfterParsing);
    } catch (const Json::exception& e) {
        out.error = describe_json_error(e);
        return out;
    } catch (const ParseCancelled&) {
        out.cancelled = true;
        out.error = QStringLiteral("The import was cancelled.");
        return out;
    }
    // Comes after parsing, so a syntax error in the text itself is told first. With 100 bytes and
    // a length of 90, the message names 10 bytes, from byte 91 on, counted from 1.
    if (length < bytes.size()) {
        out.error = QStringLiteral(
                        "The file holds %1 bytes after its data, from a NUL byte at byte %2 on; it is not a "
                        "whole backup. Nothing was imported.")
                        .arg(bytes.size() - length)
                        .arg(length + 1);
        return out;
    }
    if (!root.is_object()) {
        out.error =
            QStringLiteral("The file holds %1; a backup holds an object of categories.").arg(kind_of(root));
        return out;
    }

    const bool flat = is_flat_map(root);
    // The keys alone do not settle it: the root must also fail to convert as a backup.
    // {"snippets":{"mail":{"sig":"x"}}} fails, since "mail" holds an object where a text is
    // expected, and is a data file. {"snippets":{"sig":"x"}} converts, and goes on as a backup
    // with a category named "snippets".
    if (is_data_file(root) && !categories_of(root)) {
        // Read as a backup it would merge categories named "snippets" and "expansions".
        out.kind = ParsedBackup::Kind::DataFile;
        // The kind stays DataFile even if the snippets do not convert; the categories are then
        // empty and no error is set.
        if (auto snippets = categories_of(*last_member(root, "snippets")))
            out.categories = std::move(*snippets);
        return out;
    }
    if (const QString duplicate = duplicate_problem(root, flat); !duplicate.isEmpty()) {
        // A value of the wrong kind is named in preference to a duplicate.
        const std::string shape_error =
            flat ? shortcuts_of(root, kImportedCategory).error() : categories_of(root).error();
        // An empty shape error means that the values convert, so the duplicate is the only
        // problem. If one category repeats a shortcut and another is a number, the number is
        // named.
        out.error = (shape_error.empty() ? duplicate : QString::fromStdString(shape_error)) +
                    QStringLiteral(" Nothing was imported.");
        return out;
    }
    if (flat) {
        auto category = shortcuts_of(root, kImportedCategory);
        if (!category) {
            out.error = QString::fromStdString(category.error()) + QStringLiteral(" Nothing was imported.");
            return out;
        }
        out.categories[kImportedCategory] = std::move(*category);
        out.kind = ParsedBackup::Kind::Backup;
        return out;
    }
    bool cancelled = false;
    // Both a stop and a wrong value come back as a failed result; only `cancelled` tells them
    // apart below.
    auto map = categories_of(root, control, &cancelled);
    if (map) {
        out.categories = std::move(*map);
        out.kind = ParsedBackup::Kind::Backup;
        return out;
    }
    if (cancelled) {
        out.cancelled = true;
        out.error = QStringLiteral("The import was cancelled.");
        return out;
    }
    out.error = QString::fromStdString(map.error()) + QStringLiteral(" Nothing was imported.");
    return out;
}

ParsedBackup read_backup_file(const QString& path, const ParseControl& control) {
    const FileBytes file = read_regular_file(path);
    if (!file) {
        ParsedBackup out;
        out.error = QString::fromStdString(file.error()) + QStringLiteral(" Nothing was imported.");
        return out;
    }
    return parse_backup_file(*file, control);
}

void merge_backup(CategoryMap& into, const CategoryMap& from) {
    for (const auto& [name, shortcuts] : from) {
        // Creates the category if it is new, even when it brings no shortcuts.
        Category& category = into[name];
        // The text from `from` wins: merging a=2, b=3 into a=1, c=4 gives a=2, b=3, c=4. Shortcuts
        // that `from` does not name stay.
        for (const auto& [shortcut, text] : shortcuts) category.insert_or_assign(shortcut, text);
    }
}

}  // namespace brevix
