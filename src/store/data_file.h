#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

#include "base/result.h"
#include "store/category_map.h"

namespace brevix {

// ".brevix_data.json" in the user's home directory, fixed on first use.
const QString& DATA_FILE();

struct LoadedData {
    CategoryMap snippets;
    ExpansionCount expansions = 0;
    // Set when an existing file could not be used: where a copy of it was kept (empty when the copy
    // itself failed, see `unreadable_reason`), so the next save does not destroy the user's data.
    bool unreadable = false;
    QString unreadable_copy;
    QString unreadable_reason;
    // The file was read, but holds things the next save will not write back (a key given twice,
    // members Brevix does not know, bytes after the end): each is named here, and the file as it was
    // is kept at `original_copy` (empty when that copy failed).
    QStringList warnings;
    QString original_copy;
};

// What a data file's bytes hold.
struct ParsedData {
    CategoryMap snippets;
    ExpansionCount expansions = 0;
    // What of the file the next save will not write back.
    QStringList warnings;
};

// Fails with why the bytes cannot be used.
Result<ParsedData> parse_data_file(const QByteArray& bytes);
QByteArray data_file_bytes(const CategoryMap& snippets, ExpansionCount expansions);

// Reads the data file, after finishing a save that was interrupted between writing its temporary file
// and renaming it (the newest whole temporary copy newer than the file takes its place); once the file
// reads whole, stray temporary copies are removed.
// The path is always given: main passes DATA_FILE(), tests a folder of their own.
LoadedData load_data(const QString& path, const QDateTime& now = QDateTime::currentDateTime());

// Keeps a copy of the file at `path` beside it, readable by its owner only: the copy's path, or empty
// when none could be made.
QString keep_unreadable_copy(const QString& path, const QDateTime& now = QDateTime::currentDateTime());

// The message for `loaded.warnings`, or empty when there are none.
QString load_warning_text(const LoadedData& loaded, const QString& path);

// Writes the whole file atomically: a failure leaves the previous file as it was, and says why.
Result<> save_data(const CategoryMap& snippets, ExpansionCount expansions, const QString& path);

// Writes `bytes` atomically to `path`, as text, readable by its owner only.
Result<> write_file_atomically(const QString& path, const QByteArray& bytes);
// The same, for a worker thread: gives up while `cancel` is set at any point before the file is
// replaced, leaving it as it was, and gives false then; true once replaced, when a cancel comes too late.
Result<bool> write_file_atomically(const QString& path, const QByteArray& bytes,
                                   const std::atomic<bool>& cancel);
// The same, giving up when `give_up` says so, which it is asked up to the moment the file is replaced.
Result<bool> write_file_atomically(const QString& path, const QByteArray& bytes,
                                   const std::function<bool()>& give_up);

}  // namespace brevix
