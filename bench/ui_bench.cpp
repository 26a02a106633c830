#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "app/brevix_app.h"
#include "ui/dialogs.h"
#include "ui/shortcut_list_view.h"

namespace {

using namespace brevix;

class NoService final : public AbbreviationService {
public:
    bool start(std::string&) override { return true; }
    void register_abbreviation(std::u32string, Replacement, Report) override {}
    void remove_all() override {}
};

// A window whose current category holds `count` shortcuts; nothing is saved while measuring.
struct Window {
    QTemporaryDir dir;
    std::unique_ptr<BrevixApp> app;

    Window(int count, bool accented) {
        app = std::make_unique<BrevixApp>(BrevixAppDeps{std::make_unique<NoService>(), make_qt_dialogs(),
                                                        dir.filePath(".brevix_data.json")});
        Category& general = app->snippets[kGeneralCategory];
        const QString word = accented ? QStringLiteral("Gr\u00fc\u00dfe") : QStringLiteral("Regards");
        for (int i = 0; i < count; ++i) {
            general.insert_or_assign(
                QStringLiteral("sc%1").arg(i),
                QStringLiteral("%1 from Expansion number %2,\nwith a Second line").arg(word).arg(i));
        }
        app->snippets[QStringLiteral("Work")].insert_or_assign(QStringLiteral("w"), QStringLiteral("x"));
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
        window.app->search_var->set_text(queries[turn++ % 2]);
        if (paint) {
            window.app->list_frame->doItemsLayout();
            window.app->list_frame->viewport()->repaint();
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
