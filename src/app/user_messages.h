#pragma once
#include <QString>
#include <QStringList>
#include <string>

#include "app/import_task.h"
#include "store/data_file.h"

namespace brevix {

// The words of the boxes the window shows when something went wrong; which text fits which outcome is
// decided here, so tests read them without a window.

// A change of the store that could not be saved: `heading` names the change.
QString not_saved_text(const QString& heading, const std::string& error);
QString count_not_saved_text(const std::string& error);
QString switch_on_failed_text(const std::string& error);
// Empty when the import went through or was cancelled.
QString import_failed_text(const ImportOutcome& outcome);
// Another expander's file could not be read; it always ends in saying that nothing was imported.
QString other_expander_failed_text(const std::string& error);
QString export_failed_text(const std::string& error);
QString export_over_data_file_text(const QString& path);

// The data file at `path` could not be read (`report.unreadable`). When a copy was kept, the notice
// that says where; otherwise the question whether to keep the file or replace it, whose answers are
// unreadable_data_choices().
QString unreadable_data_text(const LoadedData& report, const QString& path);
QStringList unreadable_data_choices();
inline constexpr int kReplaceUnreadableData = 1;

}  // namespace brevix
