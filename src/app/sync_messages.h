#pragma once
#include <QString>
#include <QStringList>
#include <cstddef>

#include "store/data_file.h"

namespace brevix {

// The words of the boxes about a data file that other programs (sync programs, editors) change.

// A save merged with a file changed elsewhere and kept `conflicts` shortcuts' other texts aside.
QString conflicts_merged_text(std::size_t conflicts);
// The data file was deleted while Brevix ran and has been written anew.
QString data_file_restored_text(const QString& path);
// A data file changed outside stayed unreadable (`report.unreadable`).
QString changed_file_unreadable_text(const LoadedData& report, const QString& path);

// The question at start for the conflict copies a sync program left beside the data file, whose
// answers are conflict_copies_choices().
QString conflict_copies_text(const QStringList& copies);
QStringList conflict_copies_choices();
inline constexpr int kMergeConflictCopies = 1;
// After merging: how many copies went in, how many texts went to "Conflicts", and the copies that could
// not be read, each with its reason.
QString conflict_copies_merged_text(int merged, std::size_t conflicts, const QStringList& unreadable);

}  // namespace brevix
