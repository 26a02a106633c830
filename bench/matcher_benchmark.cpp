#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "abbreviation/matcher.h"

namespace brevix {
namespace {

// Every shortcut has the same length, so that the longest one (which bounds the lookups) does not
// change with the number of registrations.
std::u32string shortcut_number(std::size_t i) {
    std::u32string word = U"s";
    for (int digit = 0; digit < 5; ++digit, i /= 26) word += static_cast<char32_t>(U'a' + i % 26);
    return word;
}

// Ordinary prose with, now and then, a registered shortcut in it.
std::u32string typed_text() {
    std::u32string text;
    for (int i = 0; i < 40; ++i)
        text += U"the quick brown fox jumps over " + shortcut_number(7) + U" lazy dog sbcdef sfghij\n";
    return text;
}

// What a matcher without a hash does: compare the word with every registration on every key.
class ScanningMatcher {
public:
    void add(std::u32string shortcut) { shortcuts_.push_back(std::move(shortcut)); }
    int type(char32_t ch) {
        const bool ending = ch == U' ' || ch == U'\n' || ch == U'\t';
        int fired = 0;
        for (const auto& shortcut : shortcuts_) fired += shortcut == word_;
        if (ending) {
            word_.clear();
        } else {
            word_.push_back(ch);
        }
        return fired;
    }

private:
    std::vector<std::u32string> shortcuts_;
    std::u32string word_;
};

void BM_MatcherPerKey(benchmark::State& state) {
    Matcher matcher;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        matcher.add(shortcut_number(static_cast<std::size_t>(i)), [] { return std::u32string(U"expanded"); },
                    {});
    }
    const std::u32string text = typed_text();
    for (auto _ : state) {
        for (char32_t ch : text) benchmark::DoNotOptimize(matcher.type(ch));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_MatcherPerKey)->Arg(10)->Arg(1000)->Arg(100000);

void BM_ScanPerKey(benchmark::State& state) {
    ScanningMatcher matcher;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        matcher.add(shortcut_number(static_cast<std::size_t>(i)));
    const std::u32string text = typed_text();
    for (auto _ : state) {
        for (char32_t ch : text) benchmark::DoNotOptimize(matcher.type(ch));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ScanPerKey)->Arg(10)->Arg(1000)->Arg(100000);

}  // namespace
}  // namespace brevix

BENCHMARK_MAIN();
