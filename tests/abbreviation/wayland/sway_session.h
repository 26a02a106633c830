#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"

namespace brevix::wayland_test {

// A headless sway (wlroots) session of its own, run by an unprivileged user: sway refuses to run as
// root, so a test run as root runs the session as a test user, made on first use; any other user
// runs it as themselves. The test process, as root or as that same user, may connect to it.
class SwaySession final {
public:
    // Empty when every program the session needs is installed; else what is missing.
    static std::string missing_programs();
    // `xwayland`: with an X server for X11 programs, which the test's own user may reach too.
    static std::unique_ptr<SwaySession> start(std::string& error, bool xwayland = false);
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // The compositor's socket, as a path that WAYLAND_DISPLAY may hold.
    const std::string& display() const { return display_; }
    const std::string& runtime_dir() const { return runtime_dir_; }
    // XWayland's display name (":1"); empty without it.
    const std::string& x_display() const { return x_display_; }

    // Starts a program as a client of the session, run by the session's user.
    std::unique_ptr<e2e::ChildProcess> launch(const std::vector<std::string>& argv,
                                              const std::string& log_name);
    // The app_id of the window that has the focus, as swaymsg tells it; empty when none.
    std::string focused_app();
    // The compositor's tree of outputs and windows as JSON (`swaymsg -t get_tree`); empty on failure.
    std::string tree();
    // Runs a sway command (`swaymsg COMMAND`), such as "[class=XTerm] focus"; false when it failed.
    bool command(const std::string& command);
    // Runs a program as the session's user to its end; false when it failed or took too long.
    bool run(const std::vector<std::string>& argv,
             std::chrono::milliseconds timeout = std::chrono::seconds(20));

private:
    SwaySession() = default;
    std::vector<std::string> as_session_user(const std::vector<std::string>& argv) const;
    std::string ipc_socket() const;

    std::string user_;  // empty: the test's own user
    std::string runtime_dir_;
    std::string display_;
    std::string x_display_;
    std::unique_ptr<e2e::ChildProcess> sway_;
};

// A foot terminal in the session whose shell copies what it is typed into a file, line by line.
class FootTarget final {
public:
    static std::unique_ptr<FootTarget> open(SwaySession& session, std::string& error);
    // What arrived so far.
    std::string contents() const;
    // Waits until the file holds at least `size` bytes (or `timeout` passed); returns what it holds.
    std::string wait_for_size(std::size_t size, std::chrono::milliseconds timeout) const;

private:
    FootTarget() = default;
    std::string path_;
    std::unique_ptr<e2e::ChildProcess> foot_;
};

// An xterm on XWayland, an X11 program in the same session, whose shell copies what it is typed
// into a file line by line, as FootTarget's does.
class XtermTarget final {
public:
    static std::unique_ptr<XtermTarget> open(SwaySession& session, std::string& error);
    std::string contents() const;
    std::string wait_for_size(std::size_t size, std::chrono::milliseconds timeout) const;

private:
    XtermTarget() = default;
    std::string path_;
    std::unique_ptr<e2e::ChildProcess> xterm_;
};

}  // namespace brevix::wayland_test
