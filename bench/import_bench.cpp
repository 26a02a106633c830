#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

#include "app/import_task.h"
#include "store/data_file.h"

namespace brevix {
namespace {

class NoProgress final : public ImportProgress {
public:
    void show(std::function<void()>) override {}
    void set_percent(int) override {}
    void close() override {}
};

// The longest time the UI thread's event loop went without running a 10 ms timer while a backup near
// the size limit was read in the background: how long the window would freeze at most while reading.
// The merge, the save and the rebuilt views that follow run on the UI thread and are not counted.
void BM_ImportKeepsTheLoopRunning(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("backup.json"));
    CategoryMap map;
    const QString text =
        QStringLiteral("Dear customer, thank you for your message n\u00b0 \u2014 we reply on (date).");
    for (int c = 0; c < 500; ++c) {
        Category& category = map[QStringLiteral("Category %1").arg(c)];
        for (int i = 0; i < 1000; ++i) category.insert_or_assign(QStringLiteral("sc%1").arg(i), text);
    }
    write_file_atomically(path, backup_file_bytes(map));

    qint64 longest_stall = 0;
    for (auto _ : state) {
        QElapsedTimer since_tick;
        since_tick.start();
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout,
                         [&] { longest_stall = std::max(longest_stall, since_tick.restart()); });
        tick.start();
        NoProgress progress;
        auto read = read_backup_file_in_background(path, progress);
        longest_stall = std::max(longest_stall, since_tick.elapsed());
        benchmark::DoNotOptimize(read);
        state.PauseTiming();
        read.reset();
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = static_cast<double>(longest_stall);
    state.counters["bytes"] = static_cast<double>(QFileInfo(path).size());
}
BENCHMARK(BM_ImportKeepsTheLoopRunning)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace brevix

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
