#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "wait_until.h"

namespace brevix::e2e {

using namespace std::chrono_literals;
using testing::wait_until;

// The programs a session needs that are not installed, as a sentence; empty when all are there.
std::string missing_session_tools();

// A private X server (Xvfb on a free display, no window manager, auto-repeat off) and the X tools a
// test drives it with. DISPLAY of this process points at it while the session lives.
class XvfbSession final {
public:
    // `server_options` are added to Xvfb's command line (say {"-extension", "RECORD"}).
    static std::unique_ptr<XvfbSession> start(std::string& error,
                                              const std::vector<std::string>& server_options = {});
    ~XvfbSession();

    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    const std::string& display() const { return display_; }
    // A folder for this session's files, removed with it.
    const std::string& directory() const { return directory_; }

    // Starts a program with DISPLAY set, and HOME set to the session folder unless `environment` holds
    // a HOME; its output goes to a log in the session folder.
    std::unique_ptr<ChildProcess> launch(const std::vector<std::string>& argv,
                                         std::vector<std::string> environment = {}) const;
    // Runs xdotool with these arguments to its end; false when it fails or hangs.
    bool xdotool(const std::vector<std::string>& arguments, std::chrono::milliseconds timeout = 10s) const;
    // The id of the visible window whose name is exactly `name`, waiting for it to be mapped.
    std::string find_window(const std::string& name, std::chrono::milliseconds timeout = 10s) const;
    bool focus(const std::string& window) const;
    // Types UTF-8 text as the user would, through the XTEST device.
    bool type(const std::string& text, int delay_ms = 10) const;
    bool key(const std::vector<std::string>& keys) const;
    bool click(const std::string& window, int x, int y) const;
    // A left click at a point of the screen (a window placed at (0,0) shares its coordinates).
    bool click_at(int x, int y) const;

private:
    XvfbSession() = default;
    std::unique_ptr<ChildProcess> server_;
    std::string display_;
    std::string directory_;
    std::string previous_display_;
    bool had_display_ = false;
};

// An xterm running `cat` into a file: what reaches the program behind the focused window.
class XtermTarget final {
public:
    static std::unique_ptr<XtermTarget> open(const XvfbSession& session, std::string& error);
    ~XtermTarget();

    const std::string& window() const { return window_; }
    // Bytes `cat` has written so far (whole lines only).
    std::string output() const;
    // Ends the input with Ctrl-D, waits for xterm to close and returns everything `cat` wrote.
    std::string finish();

private:
    explicit XtermTarget(const XvfbSession& session) : session_(session) {}
    const XvfbSession& session_;
    std::unique_ptr<ChildProcess> xterm_;
    std::string window_;
    std::string output_path_;
};

}  // namespace brevix::e2e
