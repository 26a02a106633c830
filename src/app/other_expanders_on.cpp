#include <QFile>
#include <QFileInfo>

#include "app/other_expanders.h"
#include "import/csv_file.h"
#include "import/foreign_import.h"

namespace brevix {

namespace {

// Enough of a JSON file's start to find Beeftext's "combos", which comes before its shortcuts.
constexpr qint64 kHeadBytes = 64 * 1024;

// A file that starts as JSON and does not name Beeftext's combos near its start is taken for a
// backup without parsing it twice: a backup may be tens of megabytes.
bool plainly_a_backup(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return true;
    QByteArray head = file.read(kHeadBytes);
    if (head.startsWith("\xEF\xBB\xBF")) head.remove(0, 3);
    head = head.trimmed();
    const bool json = head.startsWith('{') || head.startsWith('[');
    return json && !head.contains("\"combos\"");
}

bool other_kind(ImportKind kind) {
    return kind != ImportKind::BrevixBackup && kind != ImportKind::Unknown;
}

std::vector<ImportNote> notes_of(const std::vector<UntypableShortcut>& items) {
    std::vector<ImportNote> out;
    out.reserve(items.size());
    for (const UntypableShortcut& item : items) out.push_back({item.category, item.shortcut, item.reason});
    return out;
}

std::vector<ImportNote> notes_of(const std::vector<NotCarriedOver>& items) {
    std::vector<ImportNote> out;
    out.reserve(items.size());
    for (const NotCarriedOver& item : items) {
        QString reason = item.reason;
        if (!item.shortcut.isEmpty())
            reason += item.shortcut_imported ? QStringLiteral(" It is imported without that.")
                                             : QStringLiteral(" It is left out.");
        out.push_back({item.category, item.shortcut, reason});
    }
    return out;
}

}  // namespace

std::optional<Result<OtherExpanderFile>> read_other_expander(const QString& path) {
    const QFileInfo info(path);
    // Anything but a file or a folder (a pipe, a device) is refused by the backup's way without waiting.
    if (!info.isDir() && !info.isFile()) return std::nullopt;
    if (info.isFile() && plainly_a_backup(path)) return std::nullopt;
    if (!info.isDir() && !other_kind(recognise_import(path))) return std::nullopt;
    Result<ForeignImport> read = read_foreign_import(path);
    if (!read) return Result<OtherExpanderFile>(fail(read.error()));
    OtherExpanderFile out{import_kind_name(read->kind), std::move(read->categories),
                          notes_of(read->untypable), notes_of(read->not_carried_over)};
    return Result<OtherExpanderFile>(std::move(out));
}

QString import_file_filter() {
    return QStringLiteral(
        "JSON files (*.json);;Other expanders' files (*.yml *.yaml *.ahk *.csv *.tsv *.json *.txt);;"
        "All files (*)");
}

QString import_folder_entry() {
    return QStringLiteral("A folder of espanso match files or AutoKey phrases");
}

QString export_file_filter() {
    return QStringLiteral("JSON files (*.json);;CSV files (*.csv)");
}

std::optional<QByteArray> csv_export_bytes(const QString& path, const CategoryMap& map) {
    if (!path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) return std::nullopt;
    return csv_file_bytes(map);
}

}  // namespace brevix
