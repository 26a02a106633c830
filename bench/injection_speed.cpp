// Times how fast an expansion of 1,000 characters reaches an xterm under Xvfb, from the ending key
// until the target has it all, next to `xdotool type --delay 0` of the same text (from its start).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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

std::u32string sample_text(const std::u32string& alphabet) {
    std::u32string text;
    for (std::size_t i = 0; text.size() < 1000; ++i) text += alphabet[(i * 7) % alphabet.size()];
    return text;
}

// Starts `send` and waits until the target's file holds `expected`; returns the seconds taken from
// `start` (by default the moment `send` begins), or a negative number when the text did not arrive whole.
template <typename Send>
double time_until_arrived(XtermTarget& target, const std::string& expected, Send send,
                          const std::atomic<Clock::time_point>* start_at = nullptr) {
    const auto spawned = Clock::now();
    send();
    const bool arrived = wait_until([&] { return target.output().size() >= expected.size(); }, 20s);
    const auto start = start_at ? start_at->load() : spawned;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return arrived && target.finish().substr(0, expected.size()) == expected ? seconds : -1.0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void measure(const XvfbSession& session, const char* label, const std::u32string& text) {
    const std::string expected = to_utf8(text) + "\n";
    std::vector<double> service_times;
    std::vector<double> xdotool_times;
    std::vector<double> sent_after;
    int lost = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto service = make_abbreviation_service();
        std::string error;
        if (!service->start(error)) {
            std::fprintf(stderr, "service: %s\n", error.c_str());
            return;
        }
        std::atomic<int> reports = 0;
        // The replacement is evaluated when the ending key is seen: the clock starts there.
        std::atomic<Clock::time_point> fired_at{};
        service->register_abbreviation(
            U"long",
            [&] {
                fired_at = Clock::now();
                return text + U"\n";
            },
            [&] {
                ++reports;
                sent_after.push_back(std::chrono::duration<double>(Clock::now() - fired_at.load()).count());
            });
        auto target = XtermTarget::open(session, error);
        if (!target) {
            std::fprintf(stderr, "target: %s\n", error.c_str());
            return;
        }
        session.type("long");
        const double seconds = time_until_arrived(
            *target, expected,
            [&] {
                session.xdotool({"key", "--delay", "0", "space"});
            },
            &fired_at);
        seconds < 0 ? ++lost : (service_times.push_back(seconds), 0);
        service.reset();

        auto plain = XtermTarget::open(session, error);
        if (!plain) return;
        const double xdotool_seconds = time_until_arrived(*plain, expected, [&] {
            session.xdotool({"type", "--delay", "0", "--", to_utf8(text) + "\n"}, 60s);
        });
        if (xdotool_seconds >= 0) xdotool_times.push_back(xdotool_seconds);
    }
    std::printf("%-28s service: ", label);
    if (service_times.empty()) {
        std::printf("text never arrived whole");
    } else {
        std::printf("%8.0f chars/s (median of %zu, %d lost; sent in %.1f ms)", 1000 / median(service_times),
                    service_times.size(), lost, 1000 * median(sent_after));
    }
    std::printf("   xdotool --delay 0: ");
    if (xdotool_times.empty()) {
        std::printf("text never arrived whole\n");
    } else {
        std::printf("%8.0f chars/s (%zu of %d whole)\n", 1000 / median(xdotool_times), xdotool_times.size(),
                    kRuns);
    }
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
    measure(*session, "ASCII on the keymap",
            sample_text(
                U"The quick brown fox jumps over the lazy dog 0123456789 ,.;:!?()[]{}<>-_=+*/&%$#@~^|'\"`"));
    measure(*session, "with é € — (spare keys)",
            sample_text(U"The quick brown fox jumps over the lazy dog 0123456789 é€—"));
    return 0;
}
