#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

#include "app/brevix_app.h"
#include "app/import_task.h"
#include "bench_data.h"
#include "stall_meter.h"
#include "stand_ins.h"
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

// The import task alone over a store: reading, checking, merging and saving on the worker, then
// applying the saved map on the UI thread.
void BM_ImportTaskKeepsTheLoopRunning(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("backup.json"));
    must(write_file_atomically(path, backup_file_bytes(large_backup())));
    const QString data = dir.filePath(QStringLiteral(".brevix_data.json"));
    qint64 longest_stall = 0;
    ImportOutcome outcome;
    for (auto _ : state) {
        state.PauseTiming();
        must(save_data(default_category_map(), 0, data));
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

// 100,000 categories of one shortcut each: the sidebar's list grows by as many rows.
CategoryMap many_categories() {
    CategoryMap map;
    for (int c = 0; c < 100000; ++c)
        map[QStringLiteral("Category %1").arg(c)].insert_or_assign(QStringLiteral("sc"),
                                                                   QStringLiteral("text"));
    return map;
}

enum Scene { kIntoFewShortcuts, kIntoTheSameShortcuts, kManyCategories };

// The shown window over `data`, expansion on, whose Import button opens `file`.
struct ImportingWindow {
    NotingDialogs* boxes = nullptr;
    std::size_t registered = 0;
    std::unique_ptr<BrevixApp> app;

    ImportingWindow(const QString& data, const QString& file) {
        auto dialogs = std::make_unique<NotingDialogs>();
        dialogs->file_to_open = file;
        dialogs->answer_yes = false;
        dialogs->accept_previews = true;
        boxes = dialogs.get();
        app = std::make_unique<BrevixApp>(
            data, BrevixAppDeps{std::make_unique<MatcherOnlyService>(registered), std::move(dialogs)});
        app->show();
        app->toggle_active();
    }
    // Imports through the Import button, until `registered` shortcuts are registered too; the
    // longest stall of the window meanwhile.
    qint64 import(std::size_t until_registered = 0) {
        StallMeter meter;
        meter.start();
        app->import_snippets();
        while (registered < until_registered) QApplication::processEvents();
        return meter.stop();
    }
};

// The whole import as the user meets it: the shown window with expansion on, its progress dialog,
// reading, merging, saving, showing and registering every shortcut. The scenes: 500,000 shortcuts
// (46 MB) into a store of one, the same file again into a store that already holds it (each shortcut
// updated in place, the old map let go), and 100,000 categories into a store of one.
void BM_WindowImportKeepsTheLoopRunning(benchmark::State& state) {
    const auto scene = static_cast<Scene>(state.range(0));
    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("backup.json"));
    const CategoryMap imported = scene == kManyCategories ? many_categories() : large_backup();
    must(write_file_atomically(backup, backup_file_bytes(imported)));
    CategoryMap before = default_category_map();
    if (scene == kIntoTheSameShortcuts) merge_backup(before, imported);
    qint64 longest_stall = 0;
    QString outcome;
    for (auto _ : state) {
        state.PauseTiming();
        const QString data = dir.filePath(QStringLiteral(".brevix_data.json"));
        must(save_data(before, 0, data));
        ImportingWindow window(data, backup);
        // Until the store's own shortcuts are registered.
        while (window.registered < total_shortcuts(before)) QApplication::processEvents();
        QApplication::processEvents();
        state.ResumeTiming();

        longest_stall = std::max(longest_stall, window.import());
        outcome = window.boxes->last;

        state.PauseTiming();
        window.app.reset();
        state.ResumeTiming();
    }
    if (outcome != QStringLiteral("Shortcuts imported successfully!"))
        state.SkipWithError(qPrintable(outcome));
    state.counters["longest_stall_ms"] = static_cast<double>(longest_stall);
    state.counters["bytes"] = static_cast<double>(QFileInfo(backup).size());
}
BENCHMARK(BM_WindowImportKeepsTheLoopRunning)
    ->ArgName("scene")
    ->Arg(kIntoFewShortcuts)
    ->Arg(kIntoTheSameShortcuts)
    ->Arg(kManyCategories)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// 10,000 espanso matches through the Import button: recognised and parsed on a worker, previewed
// (accepted at once), merged, saved, shown and registered with expansion on.
void BM_WindowImportOfAnEspansoFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("base.yml"));
    QByteArray yaml = "matches:\n";
    for (int i = 0; i < 10000; ++i)
        yaml += QStringLiteral(
                    "  - trigger: \":s%1\"\n    replace: \"Dear customer, reply %1 on {{date}}\"\n"
                    "    vars:\n      - name: date\n        type: date\n        params:\n"
                    "          format: \"%m/%d/%Y\"\n")
                    .arg(i)
                    .toUtf8();
    must(write_file_atomically(file, yaml));
    qint64 longest_stall = 0;
    QString outcome;
    for (auto _ : state) {
        state.PauseTiming();
        const QString data = dir.filePath(QStringLiteral(".brevix_data.json"));
        must(save_data(default_category_map(), 0, data));
        ImportingWindow window(data, file);
        QApplication::processEvents();
        state.ResumeTiming();

        longest_stall = std::max(longest_stall, window.import(10000));
        outcome = window.boxes->last;

        state.PauseTiming();
        window.app.reset();
        state.ResumeTiming();
    }
    if (outcome != QStringLiteral("Shortcuts imported successfully!"))
        state.SkipWithError(qPrintable(outcome));
    state.counters["longest_stall_ms"] = static_cast<double>(longest_stall);
}
BENCHMARK(BM_WindowImportOfAnEspansoFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace brevix

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
