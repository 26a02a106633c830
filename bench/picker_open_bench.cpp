// The chord pressed to the picker painted, at 10,000 shortcuts, with the index ready (the window
// builds it on a worker thread once changes settle), and that build itself, which the chord waits for
// only when it comes within moments of a change. Runs on Qt's offscreen platform unless told
// otherwise; the paint is forced, as the first frame on screen would be.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "picker/picker_window.h"

namespace {

using namespace brevix;

std::vector<PickerItem> items(std::size_t count) {
    std::vector<PickerItem> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back({QStringLiteral("Category %1").arg(i % 50), QStringLiteral("s%1").arg(i),
                       QStringLiteral("Dear customer, your order %1 ships on Thursday.\nRegards").arg(i)});
    }
    return out;
}

void paint(PickerWindow& window) {
    QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
}

void BuildAndOpen(benchmark::State& state) {
    const std::vector<PickerItem> all = items(static_cast<std::size_t>(state.range(0)));
    PickerWindow window;
    for (auto _ : state) {
        window.set_items(all, {});
        window.open();
        paint(window);
        window.hide();
    }
}

void ChordToPainted(benchmark::State& state) {
    PickerWindow window;
    window.set_items(items(static_cast<std::size_t>(state.range(0))), {});
    for (auto _ : state) {
        window.open();
        paint(window);
        window.hide();
    }
}

BENCHMARK(ChordToPainted)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildAndOpen)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
