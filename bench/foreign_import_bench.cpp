/*
 * Measures how fast 10,000 shortcuts are read from espanso, AutoHotkey, Beeftext, CSV and AutoKey
 * input, and how fast they are written as CSV. Each benchmark builds its input before the timed
 * loop, so only the parsing, reading or writing is timed. The formats held in memory go through
 * run(), which aborts the process when a parse fails or gives another number of shortcuts, so a
 * wrong result is never reported as a time. The AutoKey benchmark reads a folder instead and makes
 * the same check itself.
 */
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "import/csv_file.h"
#include "import/foreign_import.h"

namespace brevix {
namespace {

constexpr int kShortcuts = 10'000;

// Has no quote, backslash or line break, so the builders below can put it into quoted YAML and
// JSON without escaping.
QByteArray text_of(int i) {
    return "Dear customer, thank you for your message number " + QByteArray::number(i) + ", we reply soon";
}

QByteArray espanso_file() {
    QByteArray out =
        "global_vars:\n  - name: today\n    type: date\n    params:\n      format: \"%B %d, %Y\"\n"
        "matches:\n";
    for (int i = 0; i < kShortcuts; ++i)
        out += "  - trigger: \":sc" + QByteArray::number(i) + "\"\n    replace: \"" + text_of(i) +
               " on {{today}}.\"\n";
    return out;
}

QByteArray autohotkey_file() {
    QByteArray out = "; generated\n";
    for (int i = 0; i < kShortcuts; ++i)
        out += "::sc" + QByteArray::number(i) + "::" + text_of(i) + ".{Enter}Kind regards\n";
    return out;
}

QByteArray beeftext_file() {
    QByteArray out =
        "{\"fileFormatVersion\": 8, \"groups\": [{\"uuid\": \"{g}\", \"name\": \"Work\"}], \"combos\": [\n";
    for (int i = 0; i < kShortcuts; ++i) {
        // The separator goes before every entry but the first, since JSON allows no trailing
        // comma. Wrapping it in QByteArray makes the + join text; two plain literals could not be
        // added.
        out += QByteArray(i ? ",\n" : "") + "{\"uuid\": \"{c" + QByteArray::number(i) +
               "}\", \"keyword\": \"sc" + QByteArray::number(i) + "\", \"snippet\": \"" + text_of(i) +
               " on #{dateTime:MMMM dd, yyyy}.\", \"group\": \"{g}\", \"enabled\": true}";
    }
    return out + "]}\n";
}

CategoryMap ten_thousand_shortcuts() {
    CategoryMap map;
    // The names are unique, so nothing is overwritten and the ten categories hold 1,000 shortcuts
    // each, the total that run() checks.
    for (int i = 0; i < kShortcuts; ++i)
        map[QStringLiteral("Category %1").arg(i % 10)].insert_or_assign(QStringLiteral("sc%1").arg(i),
                                                                        QString::fromUtf8(text_of(i)) + u'.');
    return map;
}

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::abort();
}

void run(benchmark::State& state, const QByteArray& bytes,
         Result<ForeignImport> (*parse)(const QByteArray&)) {
    for (auto _ : state) {
        auto result = parse(bytes);
        if (!result.ok() || total_shortcuts(result->categories) != kShortcuts) std::abort();
        benchmark::DoNotOptimize(result);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    // The count is multiplied by the iterations and divided by the measured time: 20 ms an
    // iteration shows as 500,000 a second.
    state.counters["shortcuts/s"] =
        benchmark::Counter(kShortcuts, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ImportEspanso(benchmark::State& state) {
    // run() takes a plain function pointer, so the lambda that supplies the parser's second
    // argument must capture nothing.
    run(state, espanso_file(),
        [](const QByteArray& b) { return parse_espanso_file(b, QStringLiteral("base")); });
}
BENCHMARK(BM_ImportEspanso)->Unit(benchmark::kMillisecond);

void BM_ImportAutoHotkey(benchmark::State& state) {
    run(state, autohotkey_file(),
        [](const QByteArray& b) { return parse_autohotkey_file(b, QStringLiteral("ahk")); });
}
BENCHMARK(BM_ImportAutoHotkey)->Unit(benchmark::kMillisecond);

void BM_ImportBeeftext(benchmark::State& state) {
    run(state, beeftext_file(), parse_beeftext_file);
}
BENCHMARK(BM_ImportBeeftext)->Unit(benchmark::kMillisecond);

void BM_ImportCsv(benchmark::State& state) {
    run(state, csv_file_bytes(ten_thousand_shortcuts()), parse_csv_file);
}
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond);

// 10,000 phrases in 10 folders: 20,000 files read from disk (the page cache, after the first round).
void BM_ImportAutoKeyFolder(benchmark::State& state) {
    QTemporaryDir dir;
    for (int i = 0; i < kShortcuts; ++i) {
        const QString folder = dir.filePath(QStringLiteral("Folder %1").arg(i % 10));
        // The first ten rounds meet each of the ten folders once, so every folder exists before a
        // file is written into it.
        if (i < 10) QDir().mkpath(folder);
        const QString name = QStringLiteral("sc%1").arg(i);
        write(folder + u'/' + name + QStringLiteral(".txt"), text_of(i) + " on <date format=%B %d, %Y>.");
        // The settings file sits beside its text with a leading dot: i = 12 gives "Folder
        // 2/sc12.txt" and "Folder 2/.sc12.json".
        write(folder + QStringLiteral("/.") + name + QStringLiteral(".json"),
              R"({"type": "phrase", "modes": [1], "abbreviation": {"abbreviations": [")" + name.toUtf8() +
                  "\"]}}");
    }
    for (auto _ : state) {
        auto result = read_foreign_import(dir.path());
        if (!result.ok() || total_shortcuts(result->categories) != kShortcuts) std::abort();
        benchmark::DoNotOptimize(result);
    }
    state.counters["shortcuts/s"] =
        benchmark::Counter(kShortcuts, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ImportAutoKeyFolder)->Unit(benchmark::kMillisecond);

void BM_ExportCsv(benchmark::State& state) {
    const CategoryMap map = ten_thousand_shortcuts();
    for (auto _ : state) benchmark::DoNotOptimize(csv_file_bytes(map));
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brevix

BENCHMARK_MAIN();
