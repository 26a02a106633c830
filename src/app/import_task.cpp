#include "app/import_task.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <thread>

namespace brevix {

namespace {

// Often enough that the end of the work is seen at once, and the bar moves smoothly.
constexpr int kPollMs = 20;
// How the bar is shared out between the steps on the worker.
constexpr int kPercentAfterReading = 70;
constexpr int kPercentMerging = 72;
constexpr int kPercentSaving = 80;
constexpr int kPercentSaved = 99;
// Why the loop that waits for the import was left; anything else (0, -1) means the application quits.
enum LoopExit { kShown = 1, kPolled = 2 };

class QtImportProgress final : public ImportProgress {
public:
    explicit QtImportProgress(QWidget* parent)
        : dialog_(QStringLiteral("Importing shortcuts\u2026"), QString(), 0, 100, parent),
          cancel_button_(new QPushButton(QStringLiteral("Cancel"), &dialog_)) {
        dialog_.setWindowTitle(QStringLiteral("Importing Shortcuts"));
        dialog_.setCancelButton(cancel_button_);
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(0);
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        dialog_.reset();
        dialog_.hide();
    }
    void show(std::function<void()> cancel) override {
        QObject::connect(&dialog_, &QProgressDialog::canceled, &dialog_, [this, cancel = std::move(cancel)] {
            if (!saved_) cancel();
            // The dialog hides itself when cancelled, but stays modal until the worker has stopped:
            // otherwise the window would take clicks (another import, say) while it still runs.
            cancel_button_->setEnabled(false);
            if (!saved_) dialog_.setLabelText(QStringLiteral("Cancelling the import\u2026"));
            dialog_.show();
        });
        dialog_.setValue(0);
        dialog_.show();
    }
    void set_percent(int percent) override {
        if (dialog_.isVisible()) dialog_.setValue(percent);
    }
    void saved() override {
        saved_ = true;
        cancel_button_->setEnabled(false);
        dialog_.setLabelText(QStringLiteral("Showing the imported shortcuts\u2026"));
    }
    void close() override { dialog_.hide(); }

private:
    QProgressDialog dialog_;
    QPushButton* cancel_button_;
    bool saved_ = false;
};

// What the worker found; read by the UI thread only once `done` is set.
struct WorkerResult {
    ImportOutcome outcome;
    CategoryMap merged;
    // What the save wrote, with another program's changes merged in.
    SaveOutcome saved;
};

// Shared between the UI thread and the worker.
struct Shared {
    std::atomic<bool> cancel = false;
    std::atomic<int> read_percent = 0;
    // The bar once reading is over; -1 while reading.
    std::atomic<int> step_percent = -1;
    std::atomic<bool> replaced = false;
    std::atomic<bool> done = false;
    WorkerResult result;
};

WorkerResult cancelled() {
    return {};
}

// On the worker: everything up to and including the replacement of the data file. What it no longer
// needs (the backup's own map, a merge that was not saved) is freed here, not on the UI thread.
WorkerResult import_on_worker(const QString& path, const BackgroundChange& base, Shared& shared) {
    WorkerResult out;
    ParsedBackup read = read_backup_file(path, ParseControl{&shared.cancel, &shared.read_percent});
    if (read.cancelled) return cancelled();
    if (read.kind != ParsedBackup::Kind::Backup) {
        out.outcome = {ImportOutcome::Kind::kRefused, read.kind, read.error};
        return out;
    }
    shared.step_percent.store(kPercentMerging);
    CategoryMap merged = base.save.map;
    merge_backup(merged, read.categories);
    read = ParsedBackup{};
    if (shared.cancel.load()) return cancelled();

    shared.step_percent.store(kPercentSaving);
    Result<SaveOutcome> saved = save_background_change(base, merged, shared.cancel);
    if (!saved) {
        out.outcome = {ImportOutcome::Kind::kNotSaved, ParsedBackup::Kind::Backup,
                       QString::fromStdString(saved.error())};
        return out;
    }
    if (!saved->replaced) return cancelled();
    shared.replaced.store(true);
    shared.step_percent.store(kPercentSaved);
    out.outcome = {ImportOutcome::Kind::kImported, ParsedBackup::Kind::Backup, {}};
    out.merged = std::move(merged);
    out.saved = std::move(*saved);
    return out;
}

// The UI thread's side: the loop that runs while the import works, and the progress it shows.
class ImportWait {
public:
    ImportWait(ImportProgress& progress, Shared& shared, std::chrono::milliseconds show_after)
        : progress_(progress), shared_(shared) {
        poll_.setInterval(kPollMs);
        QObject::connect(&poll_, &QTimer::timeout, &loop_, [this] { on_poll(); });
        show_timer_.setSingleShot(true);
        QObject::connect(&show_timer_, &QTimer::timeout, &loop_, [this] { show_progress(); });
        if (show_after.count() <= 0) {
            show_progress();
        } else {
            show_timer_.start(show_after);
        }
        poll_.start();
    }
    ~ImportWait() {
        if (shown_) progress_.close();
    }

    // Runs the loop until `done` holds; false when the application quits meanwhile.
    bool until(const std::function<bool()>& done) {
        done_ = &done;
        while (!done()) {
            // Until the progress shows, clicks and keys wait: nothing else may start meanwhile. From
            // then on the progress is modal, so they reach only its Cancel button.
            const int exit = loop_.exec(shown_ ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
            if (exit != kShown && exit != kPolled) return false;
        }
        done_ = nullptr;
        return true;
    }
    // Tells a shown progress that the file was replaced, if no poll has yet.
    void tell_saved() {
        if (!shown_ || saved_told_ || !shared_.replaced.load()) return;
        saved_told_ = true;
        progress_.saved();
    }

private:
    void show_progress() {
        if (shown_) return;
        shown_ = true;
        progress_.show([this] { shared_.cancel.store(true); });
        if (saved_told_ = shared_.replaced.load(); saved_told_) progress_.saved();
        loop_.exit(kShown);
    }
    void on_poll() {
        if (shown_) {
            const int step = shared_.step_percent.load();
            progress_.set_percent(step >= 0 ? step
                                            : shared_.read_percent.load() * kPercentAfterReading / 100);
            tell_saved();
        }
        if (done_ && (*done_)()) loop_.exit(kPolled);
    }

    ImportProgress& progress_;
    Shared& shared_;
    QEventLoop loop_;
    QTimer poll_;
    QTimer show_timer_;
    bool shown_ = false;
    bool saved_told_ = false;
    const std::function<bool()>* done_ = nullptr;
};

}  // namespace

std::unique_ptr<ImportProgress> make_qt_import_progress(QWidget* parent) {
    return std::make_unique<QtImportProgress>(parent);
}

ImportOutcome import_backup_in_background(const QString& path, SnippetStore& store, ImportProgress& progress,
                                          std::function<bool()> settled,
                                          std::chrono::milliseconds show_after) {
    if (store.in_background_change()) {
        return {ImportOutcome::Kind::kNotSaved, ParsedBackup::Kind::Backup,
                QStringLiteral("Another import is still running.")};
    }
    const BackgroundChange base = store.begin_background_change();
    Shared shared;
    ImportWait wait(progress, shared, show_after);
    // The worker touches nothing of the UI thread's objects: the poll sees when it is done.
    std::thread worker([&shared, &base, path] {
        shared.result = import_on_worker(path, base, shared);
        shared.done.store(true);
    });
    // When the application quits the worker stops at its next look at the flag; a file it has already
    // replaced stays replaced, and is applied below so that the store still tells what the file holds.
    if (!wait.until([&shared] { return shared.done.load(); })) shared.cancel.store(true);
    worker.join();

    WorkerResult result = std::move(shared.result);
    if (result.outcome.kind != ImportOutcome::Kind::kImported) {
        store.abandon_background_change();
        return result.outcome;
    }
    wait.tell_saved();
    std::thread let_go(
        [replaced = store.finish_background_change(
             std::move(result.merged), std::move(result.saved))]() mutable { replaced = CategoryMap{}; });
    if (settled) wait.until(settled);
    let_go.join();
    return result.outcome;
}

}  // namespace brevix
