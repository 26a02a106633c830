/*
 * Keeps one chord and its handler in memory, checks each new chord against a list of refusals and
 * runs the handler on request.
 */
#include "fake_global_hotkey.h"

#include <algorithm>

namespace brevix {

Result<> FakeGlobalHotkey::set(const QKeySequence& chord, std::function<void()> pressed) {
    ++set_calls_;
    const auto refusal =
        std::find_if(refusals_.begin(), refusals_.end(), [&](const Refusal& r) { return r.chord == chord; });
    // A refused call is counted but leaves the chord and handler held before in place. Where one
    // chord was refused twice, the earlier message wins.
    if (refusal != refusals_.end()) return fail(refusal->message);
    chord_ = chord;
    pressed_ = std::move(pressed);
    return {};
}

void FakeGlobalHotkey::clear() {
    chord_.reset();
    pressed_ = nullptr;
}

void FakeGlobalHotkey::refuse(const QKeySequence& chord, std::string message) {
    refusals_.push_back({chord, std::move(message)});
}

bool FakeGlobalHotkey::press() {
    // A chord set with an empty handler also gives false.
    if (!chord_ || !pressed_) return false;
    // A copy: the handler may set another chord or clear this one.
    const auto pressed = pressed_;
    pressed();
    return true;
}

}  // namespace brevix
