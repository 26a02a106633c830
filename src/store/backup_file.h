#pragma once
#include <QByteArray>
#include <QString>

#include "store/category_map.h"
#include "store/json_layout.h"

namespace brevix {

inline const QString kImportedCategory = QStringLiteral("Imported");

// The bytes of a backup file: the category map alone, in the data file's layout.
QByteArray backup_file_bytes(const CategoryMap& map);

// What an import file holds, checked whole before anything is merged.
struct ParsedBackup {
    enum class Kind {
        Invalid,
        // A category map, or a flat map already placed under "Imported".
        Backup,
        // A copy of Brevix's data file: `categories` holds its category map, its count is ignored.
        DataFile,
    };
    Kind kind = Kind::Invalid;
    CategoryMap categories;
    // For Invalid: what is wrong, in words a user can act on.
    QString error;
    // Invalid because the control's cancel flag was set.
    bool cancelled = false;
};

// A backup that gives a category, or a shortcut within one, more than once, or holds bytes after its
// data, is refused: importing it would drop some of what it holds without a word.
ParsedBackup parse_backup_file(const QByteArray& bytes, const ParseControl& control = {});
// Reads and parses the file at `path`; a file that cannot be read (not a regular file, larger than
// the limit, no rights) is Invalid with the reason.
ParsedBackup read_backup_file(const QString& path, const ParseControl& control = {});

// Merges in file order: existing shortcuts get the new text in place, new ones and new categories
// are appended. Nothing is removed.
void merge_backup(CategoryMap& into, const CategoryMap& from);

// The reader's message for a JSON syntax error, as a sentence with its line and column.
QString describe_json_error(const std::exception& error);

}  // namespace brevix
