#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "accessibility_bus.h"
#include "desktop.h"

namespace brevix::e2e {

// The real program, started as a user would with a data file of shortcuts, and switched on.
class BrevixProgram final {
public:
    using Shortcuts = std::vector<std::pair<std::string, std::string>>;  // shortcut, text (UTF-8)
    using Categories = std::vector<std::pair<std::string, Shortcuts>>;   // name, its shortcuts

    // What the user has before the program starts: the files beside the data file, when given.
    struct Setup {
        Categories categories;
        std::string rules;     // the per-application rules file
        std::string settings;  // the settings file
    };

    // Starts it, clicks its switch on and proves that it expands (in an xterm) before returning.
    // `rules`, when given, is written as the user's per-application rules file beside the data file.
    static std::unique_ptr<BrevixProgram> start(const Desktop& desktop, const Shortcuts& shortcuts,
                                                std::string& error, const std::string& rules = {});
    // The same with categories of its own; "General" gets the probe shortcut and must stay switched on.
    static std::unique_ptr<BrevixProgram> start(const Desktop& desktop, const Setup& setup,
                                                std::string& error);
    ~BrevixProgram();

    // Clicks the expansion switch until it says `on`; false when it cannot be clicked or does not.
    bool switch_expansion(bool on) const;
    // Whether a control (a label's text, a field) announced as `name` is shown within `timeout`.
    bool shows(const std::string& name, std::chrono::milliseconds timeout) const;

    // The expansion count in the data file; -1 when it cannot be read.
    std::int64_t count() const;
    bool wait_for_count(std::int64_t count, std::chrono::milliseconds timeout) const;
    // The message boxes the program shows (its problem reports), by window id.
    std::vector<std::string> message_boxes() const;
    // Closes them; returns how many there were.
    int dismiss_message_boxes() const;

private:
    BrevixProgram() = default;
    const Desktop* desktop_ = nullptr;
    std::string window_;
    std::string data_file_;
    // Outlives the program, which is connected to it.
    std::unique_ptr<AccessibilityBus> accessibility_;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace brevix::e2e
