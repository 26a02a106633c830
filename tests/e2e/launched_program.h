#pragma once
#include <memory>
#include <string>

#include "accessibility_bus.h"
#include "xvfb_session.h"

namespace brevix::e2e {

// The real program started as a user would on a session's display, in a home of its own whose data
// file holds the JSON given, and waited for until its window is shown. It is ended when the object
// goes away, which must be before the session does.
class LaunchedProgram final {
public:
    // `program` is the path of the executable.
    static std::unique_ptr<LaunchedProgram> start(const XvfbSession& session, const std::string& program,
                                                  const std::string& data_json, std::string& error);

    const std::string& home() const { return home_; }
    const std::string& data_file() const { return data_file_; }
    // The main window's id, as xdotool prints it.
    const std::string& window() const { return window_; }
    ChildProcess& process() { return *process_; }

    // Clicks the on/off switch, found by the name a screen reader announces. The program handles the
    // click on its own event loop, so expansion changes some time after this returns.
    bool click_switch() const;
    // Clicks the control announced as `name` in the middle.
    bool click_control(const std::string& name) const;

private:
    explicit LaunchedProgram(const XvfbSession& session) : session_(session) {}
    const XvfbSession& session_;
    std::string home_;
    std::string data_file_;
    std::string window_;
    // Outlives the program, which is connected to it.
    std::unique_ptr<AccessibilityBus> accessibility_;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace brevix::e2e
