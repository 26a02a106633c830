/*
 * Runs a private Xvfb server and the programs that tests put on it. XvfbSession::start makes a
 * temporary folder, spawns the server, learns its display number through a pipe and points DISPLAY
 * of this process at it; launch and xdotool pass that display on to child processes. XtermTarget
 * builds on a running session: it launches an xterm, finds and focuses its window, and later reads
 * the file that cat wrote. A target keeps a reference to its session, so the session must outlive
 * it.
 */
#include "xvfb_session.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace brevix::e2e {

namespace {

std::string make_directory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brevix-e2e-XXXXXX").string();
    // mkdtemp replaces the X's in place, so afterwards the string holds the real path; an empty
    // result means failure.
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

// Collects bytes until a newline, the end of input, a read error or the deadline, and returns
// whatever it has. The caller must look for the newline to tell a whole line from a partial one.
std::string read_line_from(int fd, std::chrono::milliseconds timeout) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline check, and the next wait gets
        // only the time that is left.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[64];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    return line;
}

}  // namespace

std::string missing_session_tools() {
    std::string missing;
    for (const char* tool : {"Xvfb", "xdotool", "xterm"}) {
        if (program_on_path(tool)) continue;
        missing += missing.empty() ? "" : ", ";
        missing += tool;
    }
    if (missing.empty()) return {};
    return "Not installed: " + missing +
           " (the Debian packages xvfb, xdotool and xterm); skipping tests under X.";
}

std::unique_ptr<XvfbSession> XvfbSession::start(std::string& error,
                                                const std::vector<std::string>& server_options) {
    std::unique_ptr<XvfbSession> session(new XvfbSession);
    session->directory_ = make_directory();
    if (session->directory_.empty()) {
        error = "cannot make a temporary folder";
        return nullptr;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        error = "cannot make a pipe";
        return nullptr;
    }
    // -noreset: otherwise the server resets when its last client leaves and the next one may fail.
    std::vector<std::string> argv{"Xvfb",        "-displayfd", "3",   "-screen", "0",
                                  "1280x800x24", "-nolisten",  "tcp", "-noreset"};
    argv.insert(argv.end(), server_options.begin(), server_options.end());
    // With -displayfd, Xvfb picks a free display and writes its number and a newline to that
    // descriptor; the pipe's write end is handed over for this.
    session->server_ = ChildProcess::spawn(argv, {{}, session->directory_ + "/xvfb.log", fds[1]});
    // While this process held its own copy of the write end, a server that died early would give
    // no end of input, and the read would wait the full 10 seconds.
    close(fds[1]);
    const std::string number = session->server_ ? read_line_from(fds[0], 10s) : std::string();
    close(fds[0]);
    // A number without its newline may be cut short, so it counts as a failed start.
    if (number.empty() || number.find('\n') == std::string::npos) {
        error = "Xvfb did not start (see " + session->directory_ + "/xvfb.log)";
        return nullptr;
    }
    // "42" and a newline become ":42".
    session->display_ = std::string(":").append(number, 0, number.find('\n'));

    // The old value is copied before setenv replaces it, so the destructor can put it back.
    if (const char* previous = std::getenv("DISPLAY")) {
        session->had_display_ = true;
        session->previous_display_ = previous;
    }
    setenv("DISPLAY", session->display_.c_str(), 1);

    // A held key must stay one press.
    Display* display = XOpenDisplay(session->display_.c_str());
    if (!display) {
        error = "cannot connect to Xvfb on " + session->display_;
        return nullptr;
    }
    // Auto-repeat is a setting of the server, not of this connection, so it stays off after the
    // connection closes.
    XAutoRepeatOff(display);
    XSync(display, False);
    XCloseDisplay(display);
    return session;
}

XvfbSession::~XvfbSession() {
    server_.reset();
    // The flag tells a DISPLAY that was unset from one that was set but empty.
    if (had_display_) {
        setenv("DISPLAY", previous_display_.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
    if (!directory_.empty()) {
        // The error_code overload reports file system errors here instead of throwing out of a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}

std::unique_ptr<ChildProcess> XvfbSession::launch(const std::vector<std::string>& argv,
                                                  std::vector<std::string> environment) const {
    // Programs under test never see the real home folder unless the caller picks one.
    bool has_home = false;
    // rfind at position 0 tests for a prefix, so "HOMEPAGE=x" does not count as a HOME.
    for (const auto& entry : environment) has_home = has_home || entry.rfind("HOME=", 0) == 0;
    if (!has_home) environment.push_back("HOME=" + directory_);
    environment.push_back("DISPLAY=" + display_);
    return ChildProcess::spawn(argv, {environment, directory_ + "/programs.log", -1});
}

bool XvfbSession::xdotool(const std::vector<std::string>& arguments,
                          std::chrono::milliseconds timeout) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto result = run_program(argv, {"DISPLAY=" + display_, "HOME=" + directory_}, timeout);
    return result && result->status == 0;
}

// Repeats the search until it succeeds or the time is used up, giving each run only what remains.
// An empty string means no window was found in time.
std::string XvfbSession::find_window(const std::string& name, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms) return {};
        // The anchors keep a search for "target-1" from also matching "target-10".
        const auto result =
            run_program({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + name + "$"},
                        {"DISPLAY=" + display_}, left);
        if (result && result->status == 0) {
            std::istringstream lines(result->output);
            std::string window;
            // xdotool prints one id per line; when several windows match, the first is taken.
            std::getline(lines, window);
            return window;
        }
        // A window that closes while the search walks the tree (a dialog just answered) fails it.
        std::this_thread::sleep_for(100ms);
    }
}

bool XvfbSession::focus(const std::string& window) const {
    // With --sync, xdotool returns only once the focus has moved, so keys sent next do not go to
    // the previous window.
    return xdotool({"windowfocus", "--sync", window});
}

bool XvfbSession::type(const std::string& text, int delay_ms) const {
    // The "--" lets the text begin with a dash. Typing time grows with length: 1000 characters at
    // 10 ms take about 10 s, already the default limit, hence the longer one.
    return xdotool({"type", "--delay", std::to_string(delay_ms), "--", text}, 60s);
}

bool XvfbSession::key(const std::vector<std::string>& keys) const {
    std::vector<std::string> arguments{"key", "--delay", "10"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    return xdotool(arguments);
}

bool XvfbSession::click(const std::string& window, int x, int y) const {
    return xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

bool XvfbSession::click_at(int x, int y) const {
    return xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

std::unique_ptr<XtermTarget> XtermTarget::open(const XvfbSession& session, std::string& error) {
    static std::atomic<int> counter = 0;
    // The process id and the counter keep titles apart between test processes and between targets
    // in one process, as find_window goes by title alone.
    const std::string name = "brevix-target-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    std::unique_ptr<XtermTarget> target(new XtermTarget(session));
    target->output_path_ = session.directory() + "/" + name + ".txt";
    // The path is passed as the shell's $0, so it needs no quoting inside the script. exec puts
    // cat in place of the shell, so the end of its input ends the command xterm runs.
    target->xterm_ = session.launch({"xterm", "-T", name, "-n", name, "-geometry", "100x30+0+0", "-e", "sh",
                                     "-c", "exec cat > \"$0\"", target->output_path_},
                                    {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"});
    if (!target->xterm_) {
        error = "xterm did not start";
        return nullptr;
    }
    target->window_ = session.find_window(name);
    if (target->window_.empty() || !session.focus(target->window_)) {
        error = "the xterm window did not appear or could not be focused";
        return nullptr;
    }
    return target;
}

XtermTarget::~XtermTarget() = default;

std::string XtermTarget::output() const {
    std::ifstream in(output_path_, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The keys go to whichever window has the focus, so the xterm must still have it. Up to three
// tries wait 2 seconds each, and the output is returned even if xterm is still running.
std::string XtermTarget::finish() {
    // Ctrl-D ends the input only on an empty line; a second one covers a line left unfinished.
    for (int attempt = 0; attempt < 3 && xterm_->running(); ++attempt) {
        session_.key({"ctrl+d"});
        xterm_->wait(2s);
    }
    return output();
}

}  // namespace brevix::e2e
