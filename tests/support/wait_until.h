#pragma once
#include <chrono>
#include <functional>
#include <thread>

// Free of Qt and of any platform, so the Windows tests built with MinGW use it too.
namespace brevix::testing {

using namespace std::chrono_literals;

// Checks `condition` until it holds or `timeout` has passed, running `pause` between checks: by
// default a short sleep; tests with an event loop hand in one that runs the loop meanwhile.
inline bool wait_until(
    const std::function<bool()>& condition, std::chrono::milliseconds timeout,
    const std::function<void()>& pause = [] { std::this_thread::sleep_for(2ms); }) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        pause();
    }
}

}  // namespace brevix::testing
