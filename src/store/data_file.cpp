#include "store/data_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>

#include "store/backup_file.h"
#include "store/file_layout.h"
#include "store/json_layout.h"

namespace brevix {

namespace {

constexpr auto kDataFileName = ".brevix_data.json";

std::optional<ExpansionCount> count_from_json(const Json& value) {
    if (value.is_number_unsigned()) return value.get<ExpansionCount>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return value.get<ExpansionCount>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && d >= 0 && d < 9.0e15 && std::floor(d) == d)
            return static_cast<ExpansionCount>(d);
    }
    return std::nullopt;
}

bool is_blank(const QByteArray& bytes) {
    return bytes.trimmed().isEmpty();
}

QString unreadable_copy_path(const QString& path, const QDateTime& now) {
    const QString base =
        path + QStringLiteral(".unreadable-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate); ++n) candidate = base + QStringLiteral("-%1").arg(n);
    return candidate;
}

}  // namespace

const QString& DATA_FILE() {
    static const QString path = QDir(QDir::homePath()).filePath(QString::fromLatin1(kDataFileName));
    return path;
}

ParsedData parse_data_file(const QByteArray& bytes) {
    ParsedData out;
    Json value;
    try {
        value = parse_json_file_text(bytes);
    } catch (const Json::exception& e) {
        out.error = describe_json_error(e);
        return out;
    }
    if (!value.is_object()) {
        out.error = QStringLiteral("The file does not hold a JSON object.");
        return out;
    }
    if (is_flat_map(value)) {
        auto category = category_from_json(value);
        if (!category) {
            out.error = QStringLiteral("A shortcut's text is not a string.");
            return out;
        }
        out.snippets[kGeneralCategory] = std::move(*category);
        out.ok = true;
        return out;
    }
    if (const Json* snippets = last_member(value, "snippets")) {
        auto map = category_map_from_json(*snippets);
        if (!map) {
            out.error = QStringLiteral("\"snippets\" is not an object of categories holding texts.");
            return out;
        }
        out.snippets = std::move(*map);
    } else {
        out.snippets = default_category_map();
    }
    if (const Json* expansions = last_member(value, "expansions")) {
        const auto count = count_from_json(*expansions);
        if (!count) {
            out.error = QStringLiteral("\"expansions\" is not a whole number of 0 or more.");
            return out;
        }
        out.expansions = *count;
    }
    out.ok = true;
    return out;
}

QByteArray data_file_bytes(const CategoryMap& snippets, ExpansionCount expansions) {
    FileLayoutWriter writer;
    writer.begin_object();
    writer.key(QStringLiteral("snippets"));
    writer.category_map(snippets);
    writer.key(QStringLiteral("expansions"));
    writer.value(expansions);
    writer.end_object();
    return writer.take();
}

LoadedData load_data(const QString& path, const QDateTime& now) {
    LoadedData out;
    out.snippets = default_category_map();
    if (!QFileInfo::exists(path)) return out;

    QFile file(path);
    QByteArray bytes;
    QString problem;
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) problem = file.errorString();
        file.close();
    } else {
        problem = file.errorString();
    }
    if (problem.isEmpty()) {
        // An empty file holds nothing that a save could lose.
        if (is_blank(bytes)) return out;
        ParsedData parsed = parse_data_file(bytes);
        if (parsed.ok) {
            out.snippets = std::move(parsed.snippets);
            out.expansions = parsed.expansions;
            return out;
        }
        problem = parsed.error;
    }

    out.unreadable = true;
    out.unreadable_reason = problem;
    const QString copy = unreadable_copy_path(path, now);
    if (QFile::copy(path, copy)) {
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        out.unreadable_copy = copy;
    }
    return out;
}

void write_file_atomically(const QString& path, const QByteArray& bytes) {
    // Writing beside and renaming would replace a file its rights protect from writing.
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isWritable()) {
        throw SaveError(QStringLiteral("Cannot write %1: the file is read-only.").arg(path).toStdString());
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        throw SaveError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
    }
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        throw SaveError(QStringLiteral("Cannot write %1: %2").arg(path, error).toStdString());
    }
    // The temporary file takes these rights with it when it replaces the old one.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!file.commit()) {
        throw SaveError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
    }
}

void save_data(const CategoryMap& snippets, ExpansionCount expansions, const QString& path) {
    write_file_atomically(path, data_file_bytes(snippets, expansions));
}

}  // namespace brevix
