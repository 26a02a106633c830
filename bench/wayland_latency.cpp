// Times the Wayland service in a headless sway with foot, typed into with wtype: how long an
// expansion of 20 and of 1,000 characters takes from the typing to the whole text in foot, and how
// much later a key that is not part of a shortcut arrives with the service in between than without.
// Each figure is the median of several runs, each from wtype's start to the line read back; the
// differences take away what wtype and foot cost on their own.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "abbreviation/service.h"
#include "sway_session.h"

namespace {

using namespace brevix;
using namespace brevix::wayland_test;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 15;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Milliseconds from the start of wtype to `expected` having arrived; negative when it did not.
double time_line(SwaySession& session, FootTarget& foot, const std::vector<std::string>& pieces,
                 const std::string& expected) {
    const std::size_t before = foot.contents().size();
    std::vector<std::string> argv = {"wtype"};
    argv.insert(argv.end(), pieces.begin(), pieces.end());
    const auto start = Clock::now();
    auto typist = session.launch(argv, "wtype");
    const std::string got = foot.wait_for_size(before + expected.size(), std::chrono::seconds(10));
    const auto end = Clock::now();
    if (typist) typist->wait(std::chrono::seconds(5));
    if (got.size() < before + expected.size() || got.substr(before) != expected) return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double median_line(SwaySession& session, FootTarget& foot, const std::vector<std::string>& pieces,
                   const std::string& expected) {
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        const double ms = time_line(session, foot, pieces, expected);
        if (ms < 0) {
            std::fprintf(stderr, "a run did not arrive as expected\n");
            continue;
        }
        times.push_back(ms);
    }
    return median(times);
}

}  // namespace

int main() {
    if (const std::string missing = SwaySession::missing_programs(); !missing.empty()) {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return 1;
    }
    std::string error;
    auto session = SwaySession::start(error);
    if (!session) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    setenv("WAYLAND_DISPLAY", session->display().c_str(), 1);
    auto foot = FootTarget::open(*session, error);
    if (!foot) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Without the service, sway drops each new virtual keyboard's first key: a Shift is there to drop.
    // Two lengths of line, so that what each key adds is told apart from what each run costs once
    // (wtype's start, its new keymap).
    const std::string short_keys = "passing keys";
    const std::string long_keys = "passing keys, forty more of them to time!!!!!!!!!!!!";
    auto plain = [](const std::string& keys) {
        return std::vector<std::string>{"-k", "Shift_L", keys, "-k", "Return"};
    };
    const double without_short = median_line(*session, *foot, plain(short_keys), short_keys + "\n");
    const double without_long = median_line(*session, *foot, plain(long_keys), long_keys + "\n");

    auto service = make_wayland_abbreviation_service();
    if (!service || !service->start().ok()) {
        std::fprintf(stderr, "the Wayland service does not start here\n");
        return 1;
    }
    const std::u32string twenty = U"Twenty characters!!.";
    std::u32string thousand;
    while (thousand.size() < 1000) thousand += (thousand.size() + 1) % 50 == 0 ? U'\n' : U'x';
    service->register_abbreviation(U"tw", [twenty] { return twenty; }, {});
    service->register_abbreviation(U"th", [thousand] { return thousand; }, {});
    const double with_short = median_line(*session, *foot, plain(short_keys), short_keys + "\n");
    const double with_long = median_line(*session, *foot, plain(long_keys), long_keys + "\n");
    const double extra_keys = static_cast<double>(long_keys.size() - short_keys.size());
    const double per_key = ((with_long - with_short) - (without_long - without_short)) / extra_keys;
    const double short_line = median_line(*session, *foot, {"-k", "Shift_L", "tx ", "-k", "Return"}, "tx \n");
    const double expand20 = median_line(*session, *foot, {"-k", "Shift_L", "tw ", "-k", "Return"},
                                        std::string(twenty.begin(), twenty.end()) + " \n");
    std::string thousand_utf8(thousand.begin(), thousand.end());
    const double expand1000 =
        median_line(*session, *foot, {"-k", "Shift_L", "th ", "-k", "Return"}, thousand_utf8 + " \n");

    std::printf("median of %d runs, milliseconds from wtype's start to the line in foot\n", kRuns);
    std::printf("%-46s %8.1f\n", "13 keys, no service", without_short);
    std::printf("%-46s %8.1f\n", "53 keys, no service", without_long);
    std::printf("%-46s %8.1f\n", "13 keys through the service", with_short);
    std::printf("%-46s %8.1f\n", "53 keys through the service", with_long);
    std::printf("%-46s %8.2f\n", "  added per passing key", per_key);
    std::printf("%-46s %8.1f\n", "  added once per new keymap (a roundtrip)",
                with_short - without_short - 13 * per_key);
    std::printf("%-46s %8.1f\n", "3 keys + Enter, no shortcut, through the service", short_line);
    std::printf("%-46s %8.1f\n", "shortcut -> 20 characters", expand20);
    std::printf("%-46s %8.1f\n", "  of which the expansion", expand20 - short_line);
    std::printf("%-46s %8.1f\n", "shortcut -> 1,000 characters", expand1000);
    std::printf("%-46s %8.1f\n", "  of which the expansion", expand1000 - short_line);
    return 0;
}
