#pragma once
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "base/result.h"
#include "store/category_map.h"
#include "ui/import_preview.h"

namespace brevix {

// Import from other expanders and CSV export, where they are built; CMake picks the file that
// implements this (without them Import and Export work on Brevix's backups alone).

// What was read of another expander's file or folder.
struct OtherExpanderFile {
    QString kind_name;
    CategoryMap categories;
    std::vector<ImportNote> untypable;
    std::vector<ImportNote> not_carried_over;
};

// Nothing when `path` goes the way of Brevix's own backups (a backup, a flat map, a file that is
// neither, or always where import from other expanders is not built); otherwise what was read of it, or
// why it cannot be. Reads the whole file: call it off the UI thread.
std::optional<Result<OtherExpanderFile>> read_other_expander(const QString& path);

// The file dialogs' filters; the first entry is Brevix's own JSON.
QString import_file_filter();
// The entry of the import dialog's filter that picks a folder (espanso's, AutoKey's); empty where
// Import takes files alone.
QString import_folder_entry();
QString export_file_filter();

// The map as CSV, when `path` asks for it (ends in .csv) and CSV export is built; nothing otherwise.
std::optional<QByteArray> csv_export_bytes(const QString& path, const CategoryMap& map);

}  // namespace brevix
