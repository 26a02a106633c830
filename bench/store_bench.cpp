/*
 * Times the data file and backup code without a window: saving, loading, merging an import and
 * producing the file's bytes. Each benchmark prepares its map, and any file it needs, in a
 * temporary directory before the timed loop, so the loop covers the measured call alone. The
 * directory goes away with the benchmark, so no run finds files left by another.
 */
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "bench_data.h"
#include "store/backup_file.h"
#include "store/data_file.h"

namespace brevix {
namespace {

// About 1 MB on disk: 10,000 shortcuts of some 90 characters, a few with non-ASCII text.
CategoryMap ten_thousand_shortcuts() {
    CategoryMap map;
    for (int c = 0; c < 10; ++c) {
        Category& category = map[QStringLiteral("Category %1").arg(c)];
        for (int i = 0; i < 1000; ++i) {
            // The category number is part of the shortcut, so no two categories share one: c = 3
            // and i = 42 give "sc3_42". Each text carries two non-ASCII characters, the degree
            // sign and the dash.
            category.insert_or_assign(
                QStringLiteral("sc%1_%2").arg(c).arg(i),
                QStringLiteral(
                    "Dear customer, thank you for your message n\u00b0%1 \u2014 we reply on (date).\n"
                    "Kind regards, the team")
                    .arg(i));
        }
    }
    return map;
}

void BM_SaveData(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral(".brevix_data.json"));
    const CategoryMap map = ten_thousand_shortcuts();
    ExpansionCount count = 0;
    // The count rises on every turn, so no two saves are given the same data.
    for (auto _ : state) (void)save_data(map, ++count, path);
    state.counters["bytes"] = static_cast<double>(QFileInfo(path).size());
}
BENCHMARK(BM_SaveData)->Unit(benchmark::kMillisecond);

void BM_LoadData(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral(".brevix_data.json"));
    must(save_data(ten_thousand_shortcuts(), 1, path));
    for (auto _ : state) benchmark::DoNotOptimize(load_data(path));
}
BENCHMARK(BM_LoadData)->Unit(benchmark::kMillisecond);

// One category of 100,000 shortcuts: loading must stay linear.
void BM_LoadLargeCategory(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral(".brevix_data.json"));
    CategoryMap map;
    for (int i = 0; i < state.range(0); ++i)
        map[kGeneralCategory].insert_or_assign(QString::number(i), QStringLiteral("text"));
    must(save_data(map, 1, path));
    for (auto _ : state) benchmark::DoNotOptimize(load_data(path));
    // Gives the library the N against which Complexity() fits the times of the two sizes. The fit
    // is only reported; slower growth does not fail the run.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadLargeCategory)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// 100,000 categories of one shortcut each: what the window waits for at start before it builds.
void BM_LoadManyCategories(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral(".brevix_data.json"));
    CategoryMap map;
    // The shortcut "sc" repeats in every category, so only the category names tell the entries
    // apart.
    for (int i = 0; i < state.range(0); ++i)
        map[QStringLiteral("Category %1").arg(i)].insert_or_assign(QStringLiteral("sc"),
                                                                   QStringLiteral("text"));
    must(save_data(map, 1, path));
    for (auto _ : state) benchmark::DoNotOptimize(load_data(path));
    state.counters["bytes"] = static_cast<double>(QFileInfo(path).size());
}
BENCHMARK(BM_LoadManyCategories)->Arg(100000)->Unit(benchmark::kMillisecond);

// A backup near the 64 MB limit: reading and checking it whole, as an import does on its worker.
void BM_ReadLargeBackup(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("backup.json"));
    must(write_file_atomically(path, backup_file_bytes(large_backup())));
    for (auto _ : state) benchmark::DoNotOptimize(read_backup_file(path));
    state.counters["bytes"] = static_cast<double>(QFileInfo(path).size());
}
BENCHMARK(BM_ReadLargeBackup)->Unit(benchmark::kMillisecond)->Iterations(3);

// What an import of that backup does on its worker once it is read: the merge, then the save.
void BM_MergeLargeImport(benchmark::State& state) {
    const CategoryMap map = large_backup();
    for (auto _ : state) {
        // Each turn starts from a fresh default map, because a second merge into the same one
        // would meet the entries of the first.
        CategoryMap into = default_category_map();
        merge_backup(into, map);
        state.PauseTiming();
        // Frees the merged entries while the clock is stopped; the destructor at the end of the
        // turn, which is timed, then finds an empty map.
        into = CategoryMap{};
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MergeLargeImport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveLargeImport(benchmark::State& state) {
    QTemporaryDir dir;
    CategoryMap into = default_category_map();
    // Merged once, ahead of the loop, so the time is that of the save alone.
    merge_backup(into, large_backup());
    for (auto _ : state) (void)save_data(into, 1, dir.filePath(QStringLiteral(".brevix_data.json")));
}
BENCHMARK(BM_SaveLargeImport)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace brevix

namespace brevix {
// Produces the bytes in memory and writes no file, so set beside BM_SaveData it hints at how much
// of a save goes to the disk. The map has the same 10 by 1000 shape but shorter names, and here
// the shortcuts repeat across categories, so the two compare only roughly.
void BM_DataFileBytes(benchmark::State& state) {
    CategoryMap map;
    for (int c = 0; c < 10; ++c)
        for (int i = 0; i < 1000; ++i)
            map[QString::number(c)].insert_or_assign(
                QStringLiteral("sc%1").arg(i),
                QStringLiteral("Dear customer, thank you for your message n\u00b0%1 \u2014 we reply on "
                               "(date).\nKind regards, the team")
                    .arg(i));
    for (auto _ : state) benchmark::DoNotOptimize(data_file_bytes(map, 1));
}
BENCHMARK(BM_DataFileBytes)->Unit(benchmark::kMillisecond);
}  // namespace brevix
BENCHMARK_MAIN();
