#pragma once
#include <chrono>
#include <memory>
#include <string>

namespace brevix::wayland_test {

// A keyboard of the test's own on the session's seat (the virtual-keyboard protocol), with a whole
// layout of the XKB database such as a user's, which it keeps for as long as it lives; wtype, by
// contrast, makes a keymap holding only the characters of each run.
class TestKeyboard final {
public:
    static std::unique_ptr<TestKeyboard> open(const std::string& display, const std::string& layout,
                                              std::string& error);
    ~TestKeyboard();
    TestKeyboard(const TestKeyboard&) = delete;
    TestKeyboard& operator=(const TestKeyboard&) = delete;

    // Types `text` (UTF-8; "\n" is Enter) key by key, `gap` apart; false for a character the layout
    // has no key for or when the compositor went away.
    bool type(const std::string& text, std::chrono::milliseconds gap);

    struct State;

private:
    explicit TestKeyboard(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace brevix::wayland_test
