/*
 * Polls in 10 ms slices until the text is read or the wait is given up.
 */
#include "paste_wait.h"

namespace brevix::win32 {

namespace {

constexpr auto kShortestWait = std::chrono::seconds(1);
constexpr auto kLongestWait = std::chrono::seconds(15);
constexpr auto kSlice = std::chrono::milliseconds(10);

}  // namespace

bool wait_for_read(const PasteWaitSignals& signals) {
    const auto start = signals.now();
    for (;;) {
        // Asked before the time checks, so a read during the last slice still counts.
        if (signals.read()) return true;
        const auto waited = signals.now() - start;
        if (waited >= kLongestWait) return false;
        if (waited >= kShortestWait && signals.user_moved_on()) return false;
        signals.wait(kSlice);
    }
}

}  // namespace brevix::win32
