#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

#include "base/result.h"
#include "store/category_map.h"

namespace brevix {

// The kinds of file (or folder) Import takes, told apart by their content.
enum class ImportKind {
    Unknown,
    // Brevix's own backup (or a flat map); parsed by store/backup_file.h.
    BrevixBackup,
    // espanso match files: one YAML file, a folder of them, or espanso's configuration folder.
    Espanso,
    // An AutoKey folder of phrases: each a .txt with its .json beside it.
    AutoKey,
    // An AutoHotkey script's hotstrings.
    AutoHotkey,
    // Beeftext's JSON export.
    Beeftext,
    // Shortcut, text and an optional category per row.
    Csv,
};

// The kind's name for the user, e.g. "espanso match files".
QString import_kind_name(ImportKind kind);

// A shortcut that is imported but cannot be typed as it stands.
struct UntypableShortcut {
    QString category;
    QString shortcut;
    QString reason;
};

// Something the other program does that Brevix cannot: a script, a form, a variable Brevix lacks.
struct NotCarriedOver {
    QString category;
    // As the file gives it; empty when the item is no shortcut (a script file, a setting).
    QString shortcut;
    QString reason;
    // The shortcut is imported without what `reason` names; otherwise it is left out.
    bool shortcut_imported = false;
};

// What an import from another expander would bring, before anything is merged.
struct ForeignImport {
    ImportKind kind = ImportKind::Unknown;
    // What can be carried over, shortcuts trimmed and in lower case as the editor stores them.
    CategoryMap categories;
    std::vector<UntypableShortcut> untypable;
    std::vector<NotCarriedOver> not_carried_over;
};

// The kind of the file or folder at `path`, judged from its content (its name only breaks ties).
ImportKind recognise_import(const QString& path);
// The kind of one file's bytes; `file_name` only breaks ties.
ImportKind recognise_import_bytes(const QByteArray& bytes, const QString& file_name = {});

// Reads and parses the file or folder at `path`, whatever its kind; a Brevix backup is parsed by the
// store. A bad file is a failure whose message says where it is wrong; nothing is half-read.
Result<ForeignImport> read_foreign_import(const QString& path);

// The parsers of each kind, on bytes already read. `category` names the category of formats that
// have none of their own (usually the file's base name).
Result<ForeignImport> parse_espanso_file(const QByteArray& bytes, const QString& category);
Result<ForeignImport> parse_autohotkey_file(const QByteArray& bytes, const QString& category);
Result<ForeignImport> parse_beeftext_file(const QByteArray& bytes);
Result<ForeignImport> parse_csv_file(const QByteArray& bytes);
// Folders: espanso's match folder (or its configuration folder), and an AutoKey folder.
Result<ForeignImport> read_espanso_folder(const QString& folder);
Result<ForeignImport> read_autokey_folder(const QString& folder);

// The category CSV rows without one, Beeftext combos without a group and the like go to.
inline const QString kForeignImportCategory = QStringLiteral("Imported");

}  // namespace brevix
