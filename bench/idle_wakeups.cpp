// Counts how often the X11 service's threads wake up while nothing is typed: 30 s with expansion on
// (after one expansion), then 30 s after stop(). Under Xvfb, which it starts itself.
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "abbreviation/service.h"
#include "thread_wake_ups.h"
#include "xvfb_session.h"

namespace {

using namespace brevix;
using namespace brevix::e2e;

long idle_window(std::chrono::seconds length) {
    const long before = wake_ups_of_other_threads();
    std::this_thread::sleep_for(length);
    return wake_ups_of_other_threads() - before;
}

}  // namespace

int main(int argc, char** argv) {
    const std::chrono::seconds window(argc > 1 ? std::stoi(argv[1]) : 30);
    const std::string missing = missing_session_tools();
    if (!missing.empty()) {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return 1;
    }
    std::string error;
    auto session = XvfbSession::start(error);
    auto target = session ? XtermTarget::open(*session, error) : nullptr;
    if (!target) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    auto service = make_abbreviation_service();
    if (const Result<> started = service->start(); !started) {
        std::fprintf(stderr, "service: %s\n", started.error().c_str());
        return 1;
    }
    std::atomic<int> reports = 0;
    service->register_abbreviation(
        U"addr", [] { return std::u32string(U"123 Main St"); }, [&] { ++reports; });
    session->type("addr ");
    wait_until([&] { return reports > 0; }, std::chrono::seconds(10));
    // Past the deadlines an expansion leaves (the sentinel, lent keys).
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::printf("on, idle for %lld s:  %ld wake-ups of the service's threads\n",
                static_cast<long long>(window.count()), idle_window(window));
    service->stop();
    std::printf("off, idle for %lld s: %ld wake-ups of the service's threads\n",
                static_cast<long long>(window.count()), idle_window(window));
    return 0;
}
