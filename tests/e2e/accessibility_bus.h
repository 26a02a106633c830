#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"

namespace brevix::e2e {

// A control's place on the screen, as the accessibility bus reports it.
struct ControlBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A session bus of a test's own, with the accessibility bus that it starts on demand: a program
// started with environment() publishes its controls there, so a test finds them by the names a screen
// reader announces, as a user with one would, instead of by pixel positions.
class AccessibilityBus final {
public:
    // `folder` holds the bus sockets; `display` is the X display the program shows on.
    static std::unique_ptr<AccessibilityBus> start(const std::string& folder, const std::string& display,
                                                   std::string& error);
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // For the program: this session bus, and Qt's accessibility switched on without a screen reader.
    std::vector<std::string> environment() const;
    // The control announced as `name`, or as "name: " followed by its state, waiting for the program
    // to publish it.
    std::optional<ControlBox> find(const std::string& name, std::chrono::milliseconds timeout) const;

private:
    AccessibilityBus() = default;
    std::optional<std::string> accessibility_address() const;
    std::optional<std::string> call(const std::string& address, const std::string& destination,
                                    const std::string& path, const std::vector<std::string>& method) const;

    std::unique_ptr<ChildProcess> daemon_;
    std::string folder_;
    std::string session_address_;
    std::vector<std::string> daemon_environment_;
};

}  // namespace brevix::e2e
