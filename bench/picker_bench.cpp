// One search keystroke in the picker at 10,000 and 100,000 shortcuts: a word of a text typed in full,
// a prefix, and a word with a typo (the slowest kind).
#include <benchmark/benchmark.h>

#include "picker/picker_index.h"

namespace {

using namespace brevix;

// The size 12 is repeated as the modulus in make_index, so a word added or removed here means
// changing both. The queries below also depend on "customer" and "deadline" being present.
const char* const kWords[] = {"meeting", "invoice",  "address",  "regards", "thursday", "london",
                              "project", "deadline", "customer", "support", "weekend",  "holiday"};

PickerIndex make_index(std::size_t count) {
    std::vector<PickerItem> items;
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        QString text;
        // Steps of 3 through 12 words reach just four different ones, three times each: i = 2
        // picks indexes 2, 5, 8 and 11 over and over. "customer" (index 8) therefore stands in
        // every third text.
        for (std::size_t w = 0; w < 12; ++w) text += QString::fromLatin1(kWords[(i * 7 + w * 3) % 12]) + ' ';
        text += QString::number(i);
        items.push_back({QStringLiteral("Category %1").arg(i % 100), QStringLiteral("s%1").arg(i), text});
    }
    return PickerIndex(std::move(items));
}

// Both indexes are built on the first call, before its timed loop, and shared by the three
// benchmarks.
void search(benchmark::State& state, const char* query) {
    static const PickerIndex small = make_index(10'000);
    static const PickerIndex large = make_index(100'000);
    const PickerIndex& index = state.range(0) == 10'000 ? small : large;
    const QString q = QString::fromUtf8(query);
    for (auto _ : state) benchmark::DoNotOptimize(index.search(q, 50, {}));
}

void Word(benchmark::State& state) {
    search(state, "customer 4711");
}
void Prefix(benchmark::State& state) {
    search(state, "dead");
}
void Typo(benchmark::State& state) {
    search(state, "zustomer");
}

}  // namespace

BENCHMARK(Word)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(Prefix)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(Typo)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
