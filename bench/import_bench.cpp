#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "abbreviation/service_base.h"
#include "app/brevix_app.h"
#include "app/import_task.h"
#include "store/backup_file.h"
#include "store/data_file.h"

namespace brevix {
namespace {

class NoProgress final : public ImportProgress {
public:
    void show(std::function<void()>) override {}
    void set_percent(int) override {}
    void saved() override {}
    void close() override {}
};

// The matcher every real backend registers with, without a keyboard to watch.
class MatcherOnlyService final : public ServiceBase {
public:
    bool start(std::string&) override { return true; }
};

// Answers the open-file dialog with one path; every box is noted, none waits for a click.
class FixedDialogs final : public Dialogs {
public:
    explicit FixedDialogs(QString path) : path_(std::move(path)) {}
    void warning(QWidget*, const QString&, const QString& text) override { last = text; }
    void information(QWidget*, const QString&, const QString& text) override { last = text; }
    void error(QWidget*, const QString&, const QString& text) override { last = text; }
    bool question(QWidget*, const QString&, const QString&) override { return false; }
    int choose(QWidget*, const QString&, const QString&, const QStringList&) override { return 0; }
    std::optional<QString> get_text(QWidget*, const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    QString open_file(QWidget*, const QString&, const QString&) override { return path_; }
    QString save_file(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString last;

private:
    QString path_;
};

// 500 categories of 1,000 shortcuts: a backup of some 46 MB, near the size limit.
CategoryMap large_backup() {
    CategoryMap map;
    const QString text =
        QStringLiteral("Dear customer, thank you for your message n\u00b0 \u2014 we reply on (date).");
    for (int c = 0; c < 500; ++c) {
        Category& category = map[QStringLiteral("Category %1").arg(c)];
        for (int i = 0; i < 1000; ++i) category.insert_or_assign(QStringLiteral("sc%1").arg(i), text);
    }
    return map;
}

// Measures the longest time the UI thread's event loop goes without running a 10 ms timer.
class StallMeter {
public:
    StallMeter() {
        tick_.setInterval(10);
        QObject::connect(&tick_, &QTimer::timeout,
                         [this] { longest_ = std::max(longest_, since_.restart()); });
    }
    void start() {
        since_.start();
        tick_.start();
    }
    qint64 stop() {
        longest_ = std::max(longest_, since_.elapsed());
        tick_.stop();
        return longest_;
    }

private:
    QTimer tick_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

// The import task alone over a store: reading, checking, merging and saving on the worker, then
// applying the saved map on the UI thread.
void BM_ImportTaskKeepsTheLoopRunning(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("backup.json"));
    write_file_atomically(path, backup_file_bytes(large_backup()));
    const QString data = dir.filePath(QStringLiteral(".brevix_data.json"));
    qint64 longest_stall = 0;
    ImportOutcome outcome;
    for (auto _ : state) {
        state.PauseTiming();
        save_data(default_category_map(), 0, data);
        auto store = std::make_unique<SnippetStore>(data);
        state.ResumeTiming();
        StallMeter meter;
        meter.start();
        NoProgress progress;
        outcome = import_backup_in_background(path, *store, progress);
        longest_stall = std::max(longest_stall, meter.stop());
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    if (outcome.kind != ImportOutcome::Kind::kImported) state.SkipWithError(qPrintable(outcome.error));
    state.counters["longest_stall_ms"] = static_cast<double>(longest_stall);
    state.counters["bytes"] = static_cast<double>(QFileInfo(path).size());
}
BENCHMARK(BM_ImportTaskKeepsTheLoopRunning)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole import as the user meets it: the shown window with expansion on, its progress dialog,
// reading, merging, saving, showing and registering the 500,000 shortcuts.
void BM_WindowImportKeepsTheLoopRunning(benchmark::State& state) {
    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("backup.json"));
    write_file_atomically(backup, backup_file_bytes(large_backup()));
    qint64 longest_stall = 0;
    QString outcome;
    for (auto _ : state) {
        state.PauseTiming();
        const QString data = dir.filePath(QStringLiteral(".brevix_data.json"));
        save_data(default_category_map(), 0, data);
        auto dialogs = std::make_unique<FixedDialogs>(backup);
        FixedDialogs* boxes = dialogs.get();
        auto app = std::make_unique<BrevixApp>(
            BrevixAppDeps{std::make_unique<MatcherOnlyService>(), std::move(dialogs), data});
        app->show();
        app->toggle_active();
        QApplication::processEvents();
        state.ResumeTiming();

        StallMeter meter;
        meter.start();
        app->import_snippets();
        longest_stall = std::max(longest_stall, meter.stop());
        outcome = boxes->last;

        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    if (outcome != QStringLiteral("Shortcuts imported successfully!"))
        state.SkipWithError(qPrintable(outcome));
    state.counters["longest_stall_ms"] = static_cast<double>(longest_stall);
    state.counters["bytes"] = static_cast<double>(QFileInfo(backup).size());
}
BENCHMARK(BM_WindowImportKeepsTheLoopRunning)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace brevix

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
