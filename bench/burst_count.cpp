// Types a shortcut and Space 1,000 times into an xterm, as the user would, with the real program switched
// on under a private Xvfb, and checks that the saved count rises by exactly 1,000 and the target holds
// exactly 1,000 replacements. Usage: burst_count [xdotool --delay in ms, default 100].
#include <QByteArray>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "launched_program.h"
#include "store/data_file.h"

namespace {

using namespace brevix;
using namespace brevix::e2e;
using Clock = std::chrono::steady_clock;

constexpr int kExpansions = 1000;
// xdotool takes about half its --delay per key, held for half of that: 100 gives ~20 keys a second
// (~240 words a minute), a fast typist's burst, with 25 ms from a key's release to the next press.
constexpr int kDefaultDelayMs = 100;
// An xterm line longer than the terminal's 4,096-byte line buffer would be cut, so Return now and then.
constexpr int kExpansionsPerLine = 10;
constexpr ExpansionCount kStartCount = 4321;
constexpr char kShortcut[] = "qq";
constexpr char kReplacement[] = "[ok]";
// The count has stopped rising once it stays the same this long.
constexpr auto kQuiet = 3s;
constexpr auto kSettleTimeout = 120s;

std::optional<ExpansionCount> saved_count(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const Result<ParsedData> parsed = parse_data_file(file.readAll());
    if (!parsed) return std::nullopt;
    return parsed->expansions;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++found;
    return found;
}

std::string burst_text() {
    std::string text;
    for (int i = 1; i <= kExpansions; ++i) {
        text += std::string(kShortcut) + " ";
        if (i % kExpansionsPerLine == 0) text += "\n";
    }
    return text;
}

std::string expected_output() {
    std::string line;
    for (int i = 0; i < kExpansionsPerLine; ++i) line += std::string(kReplacement) + " ";
    std::string text;
    for (int i = 0; i < kExpansions / kExpansionsPerLine; ++i) text += line + "\n";
    return text;
}

// The first line (from 1) where `actual` differs from `expected`, or 0 when they are the same.
int first_different_line(const std::string& actual, const std::string& expected) {
    if (actual == expected) return 0;
    int line = 1;
    for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        if (actual[i] != expected[i]) return line;
        if (actual[i] == '\n') ++line;
    }
    return line;
}

int give_up(const std::string& why) {
    std::fprintf(stderr, "burst_count: %s\n", why.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int delay_ms = argc > 1 ? std::atoi(argv[1]) : kDefaultDelayMs;
    if (delay_ms < 0) return give_up("the delay must be a number of milliseconds");
    if (const std::string missing = missing_session_tools(); !missing.empty()) return give_up(missing);
    std::string error;
    auto session = XvfbSession::start(error);
    if (!session) return give_up(error);

    const std::string data = R"({"snippets": {"General": {")" + std::string(kShortcut) + R"(": ")" +
                             kReplacement + R"("}}, "expansions": )" + std::to_string(kStartCount) + "}";
    auto program = LaunchedProgram::start(*session, BREVIX_PROGRAM, data, error);
    if (!program) return give_up(error);
    const std::string& data_file = program->data_file();
    if (!program->click_switch()) return give_up("cannot click the switch");

    // One expansion first: proves the switch is on before the burst starts.
    {
        auto probe = XtermTarget::open(*session, error);
        if (!probe) return give_up(error);
        std::this_thread::sleep_for(1s);
        if (!session->type(std::string(kShortcut) + " ")) return give_up("xdotool failed");
        if (!wait_until([&] { return saved_count(data_file) == kStartCount + 1; }, 10s))
            return give_up("expansion did not switch on: the first shortcut was not counted");
        session->key({"Return"});
        probe->finish();
    }

    const std::optional<ExpansionCount> before = saved_count(data_file);
    if (!before) return give_up("cannot read the count");
    auto target = XtermTarget::open(*session, error);
    if (!target) return give_up(error);

    const std::string text = burst_text();
    // xdotool runs beside this loop, so that the count is seen rising while the keys go in.
    const auto typing_limit =
        std::chrono::milliseconds(static_cast<long>(text.size()) * (delay_ms + 5)) + 60s;
    const auto started = Clock::now();
    auto typist = session->launch({"xdotool", "type", "--delay", std::to_string(delay_ms), "--", text});
    if (!typist) return give_up("xdotool did not start");
    ExpansionCount after = *before;
    auto last_rise = started;
    std::optional<Clock::time_point> typed_at;
    for (;;) {
        const auto now = Clock::now();
        if (const auto now_count = saved_count(data_file); now_count && *now_count != after) {
            after = *now_count;
            last_rise = now;
        }
        if (!typed_at && !typist->running()) {
            typed_at = now;
            if (typist->wait(0ms) != 0) return give_up("xdotool failed while typing");
        }
        if (!typed_at && now - started > typing_limit) return give_up("xdotool did not finish typing");
        if (typed_at && (now - std::max(last_rise, *typed_at) >= kQuiet || now - *typed_at > kSettleTimeout))
            break;
        std::this_thread::sleep_for(10ms);
    }
    const std::string output = target->finish();
    const bool program_alive = program->process().running();

    const long long rise = static_cast<long long>(after) - static_cast<long long>(*before);
    const std::size_t reached = occurrences(output, kReplacement);
    const std::size_t unexpanded = occurrences(output, kShortcut);
    const double elapsed = std::chrono::duration<double>(last_rise - started).count();
    const double typing = std::chrono::duration<double>(*typed_at - started).count();
    const int wrong_line = first_different_line(output, expected_output());

    std::printf("typed:            %d x \"%s \" (%zu keys, --delay %d ms)\n", kExpansions, kShortcut,
                text.size(), delay_ms);
    std::printf("count before:     %llu\n", static_cast<unsigned long long>(*before));
    std::printf("count after:      %llu\n", static_cast<unsigned long long>(after));
    std::printf("rise:             %lld\n", rise);
    std::printf("in the target:    %zu replacements, %zu whole shortcuts left as typed\n", reached,
                unexpanded);
    std::printf("target text:      %s",
                wrong_line ? "differs from the expected, first at line " : "as expected");
    if (wrong_line) std::printf("%d", wrong_line);
    std::printf("\n");
    if (!program_alive)
        std::printf("brevix:           ended during the run, status %d\n",
                    program->process().wait(0ms).value_or(-1));
    std::printf("typing took:      %.2f s\n", typing);
    std::printf("last count rise:  %.2f s after typing began (%+.0f ms from its end)\n", elapsed,
                1000 * std::chrono::duration<double>(last_rise - *typed_at).count());
    std::printf("expansions/s:     %.1f\n", elapsed > 0 ? static_cast<double>(rise) / elapsed : 0.0);
    const bool exact = rise == kExpansions && reached == static_cast<std::size_t>(kExpansions);
    std::printf("%s\n", exact ? "PASS" : "FAIL");
    return exact ? 0 : 1;
}
