#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <stdexcept>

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
};

// What a data file's bytes hold, or why they cannot be used.
struct ParsedData {
    bool ok = false;
    CategoryMap snippets;
    ExpansionCount expansions = 0;
    QString error;
};

ParsedData parse_data_file(const QByteArray& bytes);
QByteArray data_file_bytes(const CategoryMap& snippets, ExpansionCount expansions);

LoadedData load_data(const QString& path = DATA_FILE(), const QDateTime& now = QDateTime::currentDateTime());

class SaveError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the whole file atomically: a failure leaves the previous file as it was. Throws SaveError.
void save_data(const CategoryMap& snippets, ExpansionCount expansions, const QString& path = DATA_FILE());

// Writes `bytes` atomically to `path`, as text, readable by its owner only. Throws SaveError.
void write_file_atomically(const QString& path, const QByteArray& bytes);

}  // namespace brevix
