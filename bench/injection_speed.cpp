// Times expansions into an xterm under Xvfb, from the ending key until the target has the whole text,
// for texts of 20, 200 and 1,000 characters, typed and pasted (forced by a rules file), next to
// `xdotool type --delay 0` of the same text (from its start).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "abbreviation/service.h"
#include "utf8.h"
#include "xvfb_session.h"

namespace {

using namespace brevix;
using namespace brevix::e2e;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 7;

// Steps through the alphabet by 7, wrapping round, until the text has exactly the wanted length.
// The alphabets passed in have 86 and 58 characters, neither a multiple of 7, so a long text uses
// all of them before it repeats; with a multiple of 7 only a seventh would ever appear. The
// alphabet must not be empty.
std::u32string sample_text(const std::u32string& alphabet, std::size_t length) {
    std::u32string text;
    for (std::size_t i = 0; text.size() < length; ++i) text += alphabet[(i * 7) % alphabet.size()];
    return text;
}

// Sorts its own copy, so the caller's order is kept. The values must not be empty; for an even
// number it gives the upper of the middle two, so 1, 2, 3, 4 gives 3.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds from the ending key (the moment the replacement is evaluated) until xterm's `cat` has
// written the whole text, per run; runs where the text did not arrive exactly are counted as lost.
struct Timing {
    std::vector<double> milliseconds;
    // Adds up to kRuns with the number of times kept, unless a service or xterm could not start
    // and the measuring ended early.
    int lost = 0;
};

Timing time_service(const XvfbSession& session, const std::string& rules, const std::u32string& text) {
    Timing timing;
    const std::string rules_path = session.directory() + "/bench-rules";
    // The temporary stream is closed at the end of this statement, so the rules are written out
    // before a service is given the path.
    std::ofstream(rules_path) << rules;
    // Ends with a line break so that `cat` writes it out; the Space after it stays on the next line.
    const std::string expected = to_utf8(text) + "\n";
    for (int run = 0; run < kRuns; ++run) {
        auto service = make_abbreviation_service();
        service->set_app_rules_file(rules_path);
        if (const Result<> started = service->start(); !started) {
            std::fprintf(stderr, "service: %s\n", started.error().c_str());
            return timing;
        }
        std::atomic<Clock::time_point> fired_at{};
        std::atomic<int> reports = 0;
        service->register_abbreviation(
            U"long",
            [&] {
                fired_at = Clock::now();
                return text + U"\n";
            },
            [&] { ++reports; });
        std::string error;
        auto target = XtermTarget::open(session, error);
        if (!target) {
            std::fprintf(stderr, "target: %s\n", error.c_str());
            return timing;
        }
        session.type("long");
        session.xdotool({"key", "--delay", "0", "space"});
        // Sizes are in UTF-8 bytes: 20 characters with one € are 22 bytes, 23 with the line break.
        // Only the length is checked while waiting; the exact comparison follows once.
        const bool arrived = wait_until([&] { return target->output().size() >= expected.size(); }, 20s);
        // Taken before the wait for the report and before finish(), so neither is counted. If the
        // replacement was never evaluated, fired_at is still the clock's epoch and this figure
        // means nothing, but it is kept only when the text arrived exactly.
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - fired_at.load()).count();
        wait_until([&] { return reports.load() > 0; }, 5s);
        if (arrived && target->finish().substr(0, expected.size()) == expected) {
            timing.milliseconds.push_back(ms);
        } else {
            ++timing.lost;
        }
    }
    return timing;
}

// Uses the same waiting and exact comparison as time_service, so the figures can be set side by
// side, but creates no service.
Timing time_xdotool(const XvfbSession& session, const std::u32string& text) {
    Timing timing;
    const std::string expected = to_utf8(text) + "\n";
    for (int run = 0; run < kRuns; ++run) {
        std::string error;
        auto target = XtermTarget::open(session, error);
        if (!target) return timing;
        const auto start = Clock::now();
        // The -- ends xdotool's options, so the text is taken as text whatever it begins with.
        session.xdotool({"type", "--delay", "0", "--", expected}, 60s);
        const bool arrived = wait_until([&] { return target->output().size() >= expected.size(); }, 20s);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (arrived && target->finish().substr(0, expected.size()) == expected) {
            timing.milliseconds.push_back(ms);
        } else {
            ++timing.lost;
        }
    }
    return timing;
}

void print(const char* label, const Timing& timing) {
    // Must come first: median and the dereferenced min_element and max_element below need at least
    // one value.
    if (timing.milliseconds.empty()) {
        std::printf("  %-22s never arrived whole (%d lost)\n", label, timing.lost);
        return;
    }
    std::printf("  %-22s %8.1f ms median of %zu (min %.1f, max %.1f), %d lost\n", label,
                median(timing.milliseconds), timing.milliseconds.size(),
                *std::min_element(timing.milliseconds.begin(), timing.milliseconds.end()),
                *std::max_element(timing.milliseconds.begin(), timing.milliseconds.end()), timing.lost);
}

}  // namespace

int main() {
    const std::string missing = missing_session_tools();
    if (!missing.empty()) {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return 1;
    }
    std::string error;
    auto session = XvfbSession::start(error);
    if (!session) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::u32string ascii =
        U"The quick brown fox jumps over the lazy dog 0123456789 ,.;:!?()[]{}<>-_=+*/&%$#@~^|'\"`";
    const std::u32string beyond = U"The quick brown fox jumps over the lazy dog 0123456789 é€—";
    for (std::size_t length : {20u, 200u, 1000u}) {
        const std::u32string text = sample_text(ascii, length);
        std::printf("%zu characters on the keymap, into xterm (ending key to whole text):\n", length);
        print("typed", time_service(*session, "xterm = type\n", text));
        print("pasted (Shift+Insert)", time_service(*session, "xterm = paste\n", text));
        print("xdotool --delay 0", time_xdotool(*session, text));
        // The step of 7 reaches index 56 of these 58 characters, the €, at i = 8, so even the
        // 20-character text holds a character that is not on the keymap.
        const std::u32string lacking = sample_text(beyond, length);
        std::printf("%zu characters with é € — (not on the keymap):\n", length);
        print("typed (lent keys)", time_service(*session, "xterm = type\n", lacking));
        print("pasted (Shift+Insert)", time_service(*session, "xterm = paste\n", lacking));
    }
    return 0;
}
