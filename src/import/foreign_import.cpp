/*
 * Finds out what kind of import a path holds and hands it to the parser for that kind. A file is
 * read once, judged by its decoded text with its suffix as a fallback, and its bytes go on to the
 * parser. A folder is judged by the files in it and can be espanso or AutoKey. Brevix's own
 * backups go through the store's parser and are then put into the same ForeignImport, so callers
 * handle one result type.
 */
#include "import/foreign_import.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include "import/format_signs.h"
#include "import/import_collector.h"
#include "import/import_text.h"
#include "store/backup_file.h"
#include "store/json_layout.h"

namespace brevix {

namespace {

// Enough of a folder to tell its kind without walking a whole disk.
constexpr int kEntriesLookedAt = 2000;

// Case is ignored, so "NOTES.CSV" has the suffix ".csv".
bool has_suffix(const QString& name, std::initializer_list<const char16_t*> suffixes) {
    for (const char16_t* s : suffixes)
        if (name.endsWith(QStringView(s), Qt::CaseInsensitive)) return true;
    return false;
}

// Valid JSON is a Beeftext export if its top object has "combos". Other JSON is taken for a Brevix
// backup, which leaves it to the backup parser to accept it or say what is wrong.
ImportKind kind_of_json(const QString& text, const QString& file_name) {
    try {
        const Json root = parse_json_file_text(text.toUtf8());
        if (root.is_object() && last_member(root, "combos")) return ImportKind::Beeftext;
        return ImportKind::BrevixBackup;
    } catch (const std::exception&) {
        // Broken JSON: the parser of the kind it most looks like says where.
        if (text.contains(QStringLiteral("\"combos\""))) return ImportKind::Beeftext;
        // A CSV file may start with a bracket, as in "[sig],Kind regards". It reaches this point
        // because it is not valid JSON, and its suffix keeps it from being reported as a broken
        // backup.
        return has_suffix(file_name, {u".csv"}) ? ImportKind::Csv : ImportKind::BrevixBackup;
    }
}

// A "match" subfolder settles it without a walk. Otherwise an AutoKey pair returns at once, while
// a YAML file is just remembered, so AutoKey wins in a mixed folder whatever order the files come
// in.
ImportKind kind_of_folder(const QString& path) {
    if (QFileInfo(path + QStringLiteral("/match")).isDir()) return ImportKind::Espanso;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    bool yaml = false;
    // The filter lists files, so folders do not use up the limit. A sign that comes after the
    // first 2000 files is not seen.
    for (int seen = 0; it.hasNext() && seen < kEntriesLookedAt; ++seen) {
        const QFileInfo entry(it.next());
        const QString name = entry.fileName();
        if (name.startsWith(u'.') && name.endsWith(u".json") && name != u".folder.json") {
            // ".hello.json" loses its dot and its five-character suffix, leaving "hello";
            // "hello.txt" or "hello.py" beside it makes the pair.
            const QString base = name.mid(1).chopped(5);
            if (QFileInfo::exists(entry.path() + u'/' + base + QStringLiteral(".txt")) ||
                QFileInfo::exists(entry.path() + u'/' + base + QStringLiteral(".py")))
                return ImportKind::AutoKey;
        }
        // The same pairing without the leading dot: "hello.txt" beside "hello.json".
        if (name.endsWith(u".txt") &&
            QFileInfo::exists(entry.path() + u'/' + name.chopped(4) + QStringLiteral(".json")))
            return ImportKind::AutoKey;
        if (has_suffix(name, {u".yml", u".yaml"})) yaml = true;
    }
    return yaml ? ImportKind::Espanso : ImportKind::Unknown;
}

// Does not use ImportCollector, so shortcuts are neither trimmed nor put in lower case. Those with
// a typing problem are listed as untypable and are still imported.
Result<ForeignImport> from_backup(const ParsedBackup& parsed) {
    if (parsed.kind == ParsedBackup::Kind::Invalid) return fail(parsed.error.toStdString());
    if (parsed.kind == ParsedBackup::Kind::DataFile)
        return fail(
            "This file is a copy of Brevix's data file, not a backup made with Export. Choose a file "
            "written by Export. Nothing was imported.");
    ForeignImport out;
    out.kind = ImportKind::BrevixBackup;
    out.categories = parsed.categories;
    // A backup's shortcuts are taken as they stand.
    for (const auto& [category, shortcuts] : out.categories) {
        for (const auto& [shortcut, text] : shortcuts) {
            if (const QString problem = typing_problem_of(shortcut); !problem.isEmpty())
                out.untypable.push_back({category, shortcut, problem});
        }
    }
    return out;
}

}  // namespace

// The switch has no default label, so a compiler can warn when a new kind is added without a name.
QString import_kind_name(ImportKind kind) {
    switch (kind) {
        case ImportKind::BrevixBackup:
            return QStringLiteral("Brevix backup");
        case ImportKind::Espanso:
            return QStringLiteral("espanso match files");
        case ImportKind::AutoKey:
            return QStringLiteral("AutoKey phrases");
        case ImportKind::AutoHotkey:
            return QStringLiteral("AutoHotkey hotstrings");
        case ImportKind::Beeftext:
            return QStringLiteral("Beeftext export");
        case ImportKind::Csv:
            return QStringLiteral("CSV file");
        case ImportKind::Unknown:
            break;
    }
    return QStringLiteral("unknown file");
}

// The order of the tests decides: JSON, espanso keys, hotstrings, then the suffix, and last a
// separator in the first line. Moving a suffix test up would let a wrongly named file override its
// content.
ImportKind recognise_import_bytes(const QByteArray& bytes, const QString& file_name) {
    auto decoded = import_file_text(bytes, the_file(file_name));
    if (!decoded) {
        // Without readable text the suffix is all there is to go by. Naming a kind sends the file
        // to that kind's parser instead of ending in the general "cannot tell" message.
        if (has_suffix(file_name, {u".csv", u".tsv"})) return ImportKind::Csv;
        if (has_suffix(file_name, {u".ahk"})) return ImportKind::AutoHotkey;
        if (has_suffix(file_name, {u".yml", u".yaml"})) return ImportKind::Espanso;
        return has_suffix(file_name, {u".json"}) ? ImportKind::BrevixBackup : ImportKind::Unknown;
    }
    const QString& text = *decoded;
    // Used for the first character and the first line; the espanso and AutoHotkey tests look at
    // the whole text.
    const QString start = text.left(4096).trimmed();
    if (start.startsWith(u'{') || start.startsWith(u'[')) return kind_of_json(text, file_name);
    // The key must start a line with no indent before it. Multiline mode lets it stand below
    // comments or other keys.
    static const QRegularExpression kEspanso(QStringLiteral("^(matches|global_vars)\\s*:"),
                                             QRegularExpression::MultilineOption);
    if (kEspanso.match(text).hasMatch()) return ImportKind::Espanso;
    if (looks_like_autohotkey(text)) return ImportKind::AutoHotkey;
    if (has_suffix(file_name, {u".yml", u".yaml"})) return ImportKind::Espanso;
    if (has_suffix(file_name, {u".ahk"})) return ImportKind::AutoHotkey;
    if (has_suffix(file_name, {u".json"})) return ImportKind::BrevixBackup;
    if (has_suffix(file_name, {u".csv", u".tsv"})) return ImportKind::Csv;
    // The last and weakest sign: "brb;be right back" counts as CSV, and so does plain prose with a
    // comma in its first line.
    const QString first_line = start.section(u'\n', 0, 0);
    if (first_line.contains(u',') || first_line.contains(u';') || first_line.contains(u'\t'))
        return ImportKind::Csv;
    return ImportKind::Unknown;
}

// A file that cannot be read is Unknown here, without a reason. read_foreign_import reads the file
// itself and passes the error on.
ImportKind recognise_import(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) return kind_of_folder(path);
    auto bytes = read_import_file(path);
    return bytes ? recognise_import_bytes(*bytes, info.fileName()) : ImportKind::Unknown;
}

Result<ForeignImport> read_foreign_import(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) {
        // kind_of_folder gives Espanso, AutoKey or Unknown, so the default branch stands for a
        // folder with no sign of either.
        switch (kind_of_folder(path)) {
            case ImportKind::Espanso:
                return read_espanso_folder(path);
            case ImportKind::AutoKey:
                return read_autokey_folder(path);
            default:
                return fail(
                    QStringLiteral("The folder %1 holds neither espanso match files nor AutoKey phrases. "
                                   "Nothing was imported.")
                        .arg(path)
                        .toStdString());
        }
    }
    auto bytes = read_import_file(path);
    if (!bytes) return fail(bytes.error() + " Nothing was imported.");
    // Everything before the last dot: "work.mail.ahk" gives "work.mail".
    const QString category = info.completeBaseName();
    switch (recognise_import_bytes(*bytes, info.fileName())) {
        case ImportKind::BrevixBackup:
            return from_backup(parse_backup_file(*bytes));
        case ImportKind::Espanso:
            return parse_espanso_file(*bytes, category);
        case ImportKind::AutoHotkey:
            return parse_autohotkey_file(*bytes, category);
        case ImportKind::Beeftext:
            return parse_beeftext_file(*bytes);
        case ImportKind::Csv:
            return parse_csv_file(*bytes);
        // recognise_import_bytes does not return AutoKey, which is recognised as a folder; the
        // label is here to keep the switch complete.
        case ImportKind::AutoKey:
        case ImportKind::Unknown:
            break;
    }
    return fail(
        QStringLiteral("Brevix cannot tell what %1 holds: it is no Brevix backup, espanso match file, "
                       "AutoHotkey script, Beeftext export or CSV file. Nothing was imported.")
            .arg(info.fileName())
            .toStdString());
}

}  // namespace brevix
