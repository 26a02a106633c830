#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

#include "app/allocator_tuning.h"
#include "app/brevix_app.h"
#include "bench_data.h"
#include "stall_meter.h"
#include "stand_ins.h"
#include "store/data_file.h"
#include "store/snippet_store.h"

namespace brevix {
namespace {

void run_events_for(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// `shortcuts` shortcuts, two in each category, with texts of some 20 characters.
CategoryMap store_of(int shortcuts) {
    CategoryMap map;
    for (int i = 0; i < shortcuts; ++i) {
        map[QStringLiteral("Category %1").arg(i / 2)].insert_or_assign(QStringLiteral("s%1").arg(i),
                                                                       QStringLiteral("Text %1").arg(i));
    }
    return map;
}

long resident_kib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
    }
    return 0;
}

// The shown window over a data file of `shortcuts`, expansion on, every shortcut registered.
struct Window {
    QTemporaryDir dir;
    std::size_t registered = 0;
    NotingDialogs* dialogs = nullptr;
    std::unique_ptr<BrevixApp> app;
    std::size_t total = 0;

    explicit Window(int shortcuts) {
        // The map is let go before the window opens, so that memory tells what the window holds.
        {
            const CategoryMap map = store_of(shortcuts);
            total = total_shortcuts(map);
            must(save_data(map, 0, path()));
        }
        auto boxes = std::make_unique<NotingDialogs>();
        dialogs = boxes.get();
        app = std::make_unique<BrevixApp>(
            path(), BrevixAppDeps{std::make_unique<MatcherOnlyService>(registered), std::move(boxes)});
        app->resize(680, 740);
        app->show();
        app->toggle_active();
        settle();
    }
    QString path() const { return dir.filePath(QStringLiteral(".brevix_data.json")); }
    // Until every shortcut is registered and the follow-up work (the picker's index) is done.
    void settle() {
        while (registered < total) QApplication::processEvents(QEventLoop::AllEvents, 5);
        run_events_for(800);
    }
};

// One shortcut's text edited through the form at 200,000 shortcuts: the longest stall of the window
// over the edit and the second after it (saving, showing, registering again).
void BM_EditAtManyShortcuts(benchmark::State& state) {
    Window window(static_cast<int>(state.range(0)));
    qint64 longest_stall = 0;
    int turn = 0;
    for (auto _ : state) {
        window.app->_select_category(QStringLiteral("Category 500"));
        window.app->_select_row(QStringLiteral("s1000"), QStringLiteral("Text 1000"));
        window.app->key_entry()->setText(QStringLiteral("s1000"));
        window.app->val_entry()->setPlainText(QStringLiteral("Edited %1").arg(++turn));
        QApplication::processEvents();
        StallMeter meter;
        meter.start();
        window.app->add_snippet();
        run_events_for(1000);
        longest_stall = std::max(longest_stall, meter.stop());
        window.settle();
    }
    if (load_data(window.path())
            .snippets.find(QStringLiteral("Category 500"))
            ->find(QStringLiteral("s1000"))
            ->compare(QStringLiteral("Edited %1").arg(turn)) != 0) {
        state.SkipWithError("the edit did not reach the file");
    }
    state.counters["longest_stall_ms"] = static_cast<double>(longest_stall);
    state.counters["file_mb"] = static_cast<double>(QFileInfo(window.path()).size()) / 1e6;
}
BENCHMARK(BM_EditAtManyShortcuts)->Arg(200'000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Expansions counted at 200,000 shortcuts: one, and a burst of 20 within 100 ms; the longest stall over
// them and the second after, and how many times the file was written for them.
void BM_ExpansionCountAtManyShortcuts(benchmark::State& state) {
    Window window(200'000);
    const int burst = static_cast<int>(state.range(0));
    qint64 longest_stall = 0;
    for (auto _ : state) {
        StallMeter meter;
        meter.start();
        for (int i = 0; i < burst; ++i) {
            window.app->_count_expansion();
            run_events_for(100 / burst);
        }
        run_events_for(1000);
        longest_stall = std::max(longest_stall, meter.stop());
    }
    if (load_data(window.path()).expansions != static_cast<ExpansionCount>(burst) * state.iterations())
        state.SkipWithError("the counts did not reach the file");
    state.counters["longest_stall_ms"] = static_cast<double>(longest_stall);
}
BENCHMARK(BM_ExpansionCountAtManyShortcuts)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(5);

// What the program holds in memory with 200,000 shortcuts shown and registered, beside the file's size.
void BM_MemoryAtManyShortcuts(benchmark::State& state) {
    const long before = resident_kib();
    long after = 0;
    double file_mb = 0;
    for (auto _ : state) {
        Window window(static_cast<int>(state.range(0)));
        after = resident_kib();
        file_mb = static_cast<double>(QFileInfo(window.path()).size()) / 1e6;
    }
    state.counters["rss_mb"] = static_cast<double>(after) / 1024.0;
    state.counters["rss_growth_mb"] = static_cast<double>(after - before) / 1024.0;
    state.counters["file_mb"] = file_mb;
}
BENCHMARK(BM_MemoryAtManyShortcuts)->Arg(200'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The store alone over the same file, no window: what its map takes.
void BM_MemoryOfTheStoreAlone(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral(".brevix_data.json"));
    must(save_data(store_of(static_cast<int>(state.range(0))), 0, path));
    const long before = resident_kib();
    long after = 0;
    for (auto _ : state) {
        SnippetStore store(path);
        after = resident_kib();
    }
    state.counters["rss_growth_mb"] = static_cast<double>(after - before) / 1024.0;
}
BENCHMARK(BM_MemoryOfTheStoreAlone)->Arg(200'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Another program renames a new version of a 10,000-shortcut file over the data file (one shortcut
// added): the time until the window holds it and every shortcut is registered again.
void BM_ExternalChangeShownAndRegistered(benchmark::State& state) {
    Window window(static_cast<int>(state.range(0)));
    CategoryMap theirs = store_of(static_cast<int>(state.range(0)));
    qint64 longest_stall = 0;
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString shortcut = QStringLiteral("theirs%1").arg(++turn);
        theirs[kGeneralCategory].insert_or_assign(shortcut, QStringLiteral("from elsewhere"));
        const QByteArray bytes = data_file_bytes(theirs, 0);
        const std::size_t expected = total_shortcuts(theirs);
        state.ResumeTiming();
        StallMeter meter;
        meter.start();
        must(write_file_atomically(window.path(), bytes));
        const auto shown = [&] {
            const Category* general = window.app->snippets().find(kGeneralCategory);
            return general && general->contains(shortcut);
        };
        while (!shown() || window.registered < expected) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        longest_stall = std::max(longest_stall, meter.stop());
        state.PauseTiming();
        window.total = expected;
        window.settle();
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = static_cast<double>(longest_stall);
}
BENCHMARK(BM_ExternalChangeShownAndRegistered)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace brevix

int main(int argc, char** argv) {
    // As the program does.
    brevix::tune_allocator();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
