#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "abbreviation/fake/fake_abbreviation_service.h"
#include "app/brevix_app.h"
#include "bench_data.h"
#include "ui/dialogs.h"
#include "ui/shortcut_list_view.h"

namespace {

using namespace brevix;

std::unique_ptr<BrevixApp> open_window(const QString& data_file) {
    return std::make_unique<BrevixApp>(
        data_file, BrevixAppDeps{std::make_unique<FakeAbbreviationService>(), make_qt_dialogs()});
}

// A window whose current category holds `count` shortcuts; nothing is saved while measuring.
struct Window {
    QTemporaryDir dir;
    std::unique_ptr<BrevixApp> app;

    Window(int count, bool accented) {
        CategoryMap map;
        Category& general = map[kGeneralCategory];
        const QString word = accented ? QStringLiteral("Gr\u00fc\u00dfe") : QStringLiteral("Regards");
        for (int i = 0; i < count; ++i) {
            general.insert_or_assign(
                QStringLiteral("sc%1").arg(i),
                QStringLiteral("%1 from Expansion number %2,\nwith a Second line").arg(word).arg(i));
        }
        map[QStringLiteral("Work")].insert_or_assign(QStringLiteral("w"), QStringLiteral("x"));
        const QString path = dir.filePath(".brevix_data.json");
        must(save_data(map, 0, path));
        app = open_window(path);
        app->resize(680, 740);
        app->show();
        QApplication::processEvents();
    }
};

// One keystroke in the search entry: the query grows by a character or loses one, in turn.
void run(benchmark::State& state, bool accented, bool paint) {
    Window window(static_cast<int>(state.range(0)), accented);
    const QString queries[] = {QStringLiteral("number 1"), QStringLiteral("number 12")};
    int turn = 0;
    for (auto _ : state) {
        window.app->search_var()->set_text(queries[turn++ % 2]);
        if (paint) {
            window.app->list_frame()->doItemsLayout();
            window.app->list_frame()->viewport()->repaint();
        }
    }
    state.SetComplexityN(state.range(0));
}

void BM_SearchKeystroke(benchmark::State& state) {
    run(state, false, false);
}
void BM_SearchKeystrokeAccented(benchmark::State& state) {
    run(state, true, false);
}
void BM_SearchKeystrokeLaidOutAndPainted(benchmark::State& state) {
    run(state, false, true);
}

// A data file of `count` categories with one shortcut each.
QString many_categories_file(const QTemporaryDir& dir, qint64 count) {
    const QString path = dir.filePath(".brevix_data.json");
    CategoryMap map;
    for (qint64 i = 0; i < count; ++i) {
        map[QStringLiteral("Category %1").arg(i)].insert_or_assign(QStringLiteral("s%1").arg(i),
                                                                   QStringLiteral("text %1").arg(i));
    }
    must(save_data(map, 0, path));
    return path;
}

// Reading the same file alone, to tell the window's share of the start from the file's.
void BM_LoadManyCategories(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = many_categories_file(dir, state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(load_data(path));
}

// From the data file to a window that has shown its sidebar and list: loading, building and the first
// paint, with `state.range(0)` categories of one shortcut each.
void BM_StartWithManyCategories(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = many_categories_file(dir, state.range(0));
    for (auto _ : state) {
        auto app = open_window(path);
        app->show();
        app->repaint();
        QApplication::processEvents();
        benchmark::DoNotOptimize(app.get());
        state.PauseTiming();
        app.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// Choosing a category in a sidebar of `state.range(0)` categories: both views are rebuilt.
void BM_SelectCategoryAmongMany(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(".brevix_data.json");
    CategoryMap map;
    for (int i = 0; i < state.range(0); ++i) map[QStringLiteral("Category %1").arg(i)];
    must(save_data(map, 0, path));
    auto app = open_window(path);
    app->show();
    QApplication::processEvents();
    int turn = 0;
    for (auto _ : state) {
        app->_select_category(QStringLiteral("Category %1").arg(turn++ % 2));
        app->repaint();
    }
}

BENCHMARK(BM_LoadManyCategories)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StartWithManyCategories)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SelectCategoryAmongMany)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystroke)
    ->Arg(100)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_SearchKeystrokeAccented)
    ->Arg(100)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_SearchKeystrokeLaidOutAndPainted)
    ->Arg(100)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
