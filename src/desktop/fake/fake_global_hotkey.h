#pragma once
#include <QKeySequence>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/global_hotkey.h"

namespace brevix {

// A stand-in for the system-wide hotkey in tests: it takes no key, records the chord it holds, refuses
// the chords it is told to, and acts as the user pressing the chord when asked.
class FakeGlobalHotkey final : public GlobalHotkey {
public:
    Result<> set(const QKeySequence& chord, std::function<void()> pressed) override;
    void clear() override;

    // Makes every later `set` of `chord` fail with `message`.
    void refuse(const QKeySequence& chord, std::string message);
    // Calls the handler of the chord held, as a press of it would; false when no chord is held.
    bool press();

    // The chord held, nullopt when none.
    const std::optional<QKeySequence>& chord() const { return chord_; }
    int set_calls() const { return set_calls_; }

private:
    struct Refusal {
        QKeySequence chord;
        std::string message;
    };
    std::vector<Refusal> refusals_;
    std::optional<QKeySequence> chord_;
    std::function<void()> pressed_;
    int set_calls_ = 0;
};

}  // namespace brevix
