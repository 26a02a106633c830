#pragma once
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "store/backup_file.h"

class QWidget;

namespace brevix {

// What the user sees while a backup is read: progress and a way to stop. Tests script it.
class ImportProgress {
public:
    virtual ~ImportProgress() = default;
    // Called once the read has taken a moment; `cancel` stops it.
    virtual void show(std::function<void()> cancel) = 0;
    virtual void set_percent(int percent) = 0;
    virtual void close() = 0;
};

// A window-modal progress dialog with a Cancel button.
std::unique_ptr<ImportProgress> make_qt_import_progress(QWidget* parent);

// Reads and checks a backup on a worker thread while the UI thread's event loop goes on, so the window
// repaints; user input waits until the progress is shown after `show_after`, and from then on goes to
// the progress alone. Returns when the worker is done: the parsed file, or nothing when cancelled (or
// when the application is quitting). Nothing of the store is touched.
std::optional<ParsedBackup> read_backup_file_in_background(
    const QString& path, ImportProgress& progress,
    std::chrono::milliseconds show_after = std::chrono::milliseconds(300));

}  // namespace brevix
