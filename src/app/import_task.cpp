#include "app/import_task.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <thread>

namespace brevix {

namespace {

constexpr int kProgressPollMs = 50;

class QtImportProgress final : public ImportProgress {
public:
    explicit QtImportProgress(QWidget* parent)
        : dialog_(QStringLiteral("Importing shortcuts\u2026"), QStringLiteral("Cancel"), 0, 100, parent) {
        dialog_.setWindowTitle(QStringLiteral("Brevix"));
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(0);
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        dialog_.reset();
        dialog_.hide();
    }
    void show(std::function<void()> cancel) override {
        QObject::connect(&dialog_, &QProgressDialog::canceled, &dialog_,
                         [cancel = std::move(cancel)] { cancel(); });
        dialog_.setValue(0);
        dialog_.show();
    }
    void set_percent(int percent) override {
        if (dialog_.isVisible()) dialog_.setValue(percent);
    }
    void close() override { dialog_.hide(); }

private:
    QProgressDialog dialog_;
};

struct Shared {
    std::atomic<bool> cancel = false;
    std::atomic<int> percent = 0;
    std::atomic<bool> done = false;
    ParsedBackup result;
};

}  // namespace

std::unique_ptr<ImportProgress> make_qt_import_progress(QWidget* parent) {
    return std::make_unique<QtImportProgress>(parent);
}

std::optional<ParsedBackup> read_backup_file_in_background(const QString& path, ImportProgress& progress,
                                                           std::chrono::milliseconds show_after) {
    Shared shared;
    QEventLoop loop;
    std::thread worker([&shared, &loop, path] {
        shared.result = read_backup_file(path, ParseControl{&shared.cancel, &shared.percent});
        shared.done.store(true);
        // Posted: runs on the UI thread once its loop is free, and is dropped with the loop if the
        // loop is gone.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    bool shown = false;
    const auto show_progress = [&] {
        if (shown || shared.done.load()) return;
        shown = true;
        progress.show([&shared] { shared.cancel.store(true); });
        // From here on the progress is modal, so the user's input reaches only its Cancel button.
        loop.exit(1);
    };
    QTimer poll;
    poll.setInterval(kProgressPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] { progress.set_percent(shared.percent.load()); });
    QTimer show_timer;
    show_timer.setSingleShot(true);
    QObject::connect(&show_timer, &QTimer::timeout, &loop, show_progress);

    if (show_after.count() <= 0) show_progress();
    if (!shared.done.load() && !shown) {
        show_timer.start(show_after);
        // Until the progress shows, clicks and keys wait: nothing else may start meanwhile.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!shared.done.load() && shown) {
        poll.start();
        loop.exec();
    }
    poll.stop();
    show_timer.stop();
    // The loop also ends when the application quits; the worker then stops at its next check.
    if (!shared.done.load()) shared.cancel.store(true);
    worker.join();
    if (shown) progress.close();
    if (shared.cancel.load()) return std::nullopt;
    return std::move(shared.result);
}

}  // namespace brevix
