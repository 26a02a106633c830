/*
 * Answers for a build without the other expanders' formats: no path is claimed and no CSV is made,
 * which leaves Brevix's JSON alone.
 */
#include "app/other_expanders.h"

namespace brevix {

std::optional<Result<OtherExpanderFile>> read_other_expander(const QString&) {
    return std::nullopt;
}

QString import_file_filter() {
    return QStringLiteral("JSON files (*.json)");
}

QString import_folder_entry() {
    return {};
}

QString export_file_filter() {
    return QStringLiteral("JSON files (*.json)");
}

std::optional<QByteArray> csv_export_bytes(const QString&, const CategoryMap&) {
    return std::nullopt;
}

}  // namespace brevix
