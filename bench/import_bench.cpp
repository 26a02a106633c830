#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "abbreviation/service_base.h"
#include "app/brevix_app.h"
#include "app/import_task.h"
#include "stall_meter.h"
#include "store/backup_file.h"
#include "store/data_file.h"

namespace brevix {
namespace {

// A benchmark whose files could not be written would time nothing.
void must(const brevix::Result<>& written) {
    if (written) return;
    std::fprintf(stderr, "%s\n", written.error().c_str());
    std::abort();
}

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
    explicit MatcherOnlyService(std::size_t& registered) : registered_(registered) {}
    Result<> start() override { return {}; }
    void register_abbreviation(std::u32string shortcut, Replacement text, Report on_expanded) override {
        ++registered_;
        ServiceBase::register_abbreviation(std::move(shortcut), std::move(text), std::move(on_expanded));
    }
    void remove_all() override {
        registered_ = 0;
        ServiceBase::remove_all();
    }

private:
    std::size_t& registered_;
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
    // Accepts every preview as it stands.
    std::optional<std::vector<ClashChoice>> preview_import(QWidget*, const ImportPreview&) override {
        return std::vector<ClashChoice>{};
    }
    std::optional<SettingsChoice> edit_settings(QWidget*, const SettingsChoice&) override {
        return std::nullopt;
    }
    std::optional<QStringList> fill_in(QWidget*, const QStringList&, const QString&) override {
        return std::nullopt;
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
        auto dialogs = std::make_unique<FixedDialogs>(backup);
        FixedDialogs* boxes = dialogs.get();
        std::size_t registered = 0;
        auto app = std::make_unique<BrevixApp>(
            data, BrevixAppDeps{std::make_unique<MatcherOnlyService>(registered), std::move(dialogs)});
        app->show();
        app->toggle_active();
        // Until the store's own shortcuts are registered.
        while (registered < total_shortcuts(before)) QApplication::processEvents();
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
        auto dialogs = std::make_unique<FixedDialogs>(file);
        FixedDialogs* boxes = dialogs.get();
        std::size_t registered = 0;
        auto app = std::make_unique<BrevixApp>(
            data, BrevixAppDeps{std::make_unique<MatcherOnlyService>(registered), std::move(dialogs)});
        app->show();
        app->toggle_active();
        QApplication::processEvents();
        state.ResumeTiming();

        StallMeter meter;
        meter.start();
        app->import_snippets();
        while (registered < 10000) QApplication::processEvents();
        longest_stall = std::max(longest_stall, meter.stop());
        outcome = boxes->last;

        state.PauseTiming();
        app.reset();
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
