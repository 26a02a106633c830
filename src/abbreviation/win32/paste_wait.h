#pragma once
#include <chrono>
#include <functional>

namespace brevix::win32 {

// What the wait for a pasted text to be read looks at.
struct PasteWaitSignals {
    using Clock = std::chrono::steady_clock;
    std::function<bool()> read;
    // The user typed on, clicked, pressed Escape, switched off, or the window is gone.
    std::function<bool()> user_moved_on;
    // Waits this long while answering the target's request for the text.
    std::function<void(std::chrono::milliseconds)> wait;
    std::function<Clock::time_point()> now = Clock::now;
};

// Waits until the target has read the text: true once it has. A loaded machine can keep a program
// from reading for seconds, and given up too early the program would paste the user's own
// clipboard, so the wait lasts as long as the user waits too: at least a second, then until they
// move on, and never more than fifteen seconds.
bool wait_for_read(const PasteWaitSignals& signals);

}  // namespace brevix::win32
