#pragma once
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "store/backup_file.h"
#include "store/snippet_store.h"

class QWidget;

namespace brevix {

// What the user sees while an import runs: progress and a way to stop. Tests script it.
class ImportProgress {
public:
    virtual ~ImportProgress() = default;
    // Called once the import has taken a moment; `cancel` stops it, until saved() is called.
    virtual void show(std::function<void()> cancel) = 0;
    virtual void set_percent(int percent) = 0;
    // The data file now holds the import: it can no longer be cancelled, only shown.
    virtual void saved() = 0;
    virtual void close() = 0;
};

// A window-modal progress dialog with a Cancel button.
std::unique_ptr<ImportProgress> make_qt_import_progress(QWidget* parent);

// What came of an import.
struct ImportOutcome {
    enum class Kind {
        // Cancelled before the data file was replaced, or the application is quitting: nothing changed.
        kCancelled,
        // The file is no backup (`read_kind` Invalid or DataFile, `error` says why): nothing changed.
        kRefused,
        // The merge could not be saved (`error`): nothing changed.
        kNotSaved,
        // Saved, applied to the store and announced.
        kImported,
    };
    Kind kind = Kind::kCancelled;
    ParsedBackup::Kind read_kind = ParsedBackup::Kind::Invalid;
    QString error;
};

// Imports the backup at `path` into `store`. Reading, checking, merging into a copy of the store's map
// and saving that run on a worker thread as the store's background change (so nothing else is written
// in between) and the UI thread's event loop goes on, so the window repaints. User input waits until the
// progress is shown after `show_after`, and from then on goes to the progress alone. Once saved, the
// merged map is applied on the UI thread, whose followers (views, registrations) may go on in steps:
// the progress stays until `settled` holds. Returns when all is done.
ImportOutcome import_backup_in_background(
    const QString& path, SnippetStore& store, ImportProgress& progress, std::function<bool()> settled = {},
    std::chrono::milliseconds show_after = std::chrono::milliseconds(300));

}  // namespace brevix
