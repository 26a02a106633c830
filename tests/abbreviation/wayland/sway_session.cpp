/*
 * Runs a headless sway for the tests, with terminals in it whose typed input ends up in files.
 * SwaySession::start makes a runtime folder, writes sway's config there, spawns sway and waits for
 * its socket; after that, launch and run can start programs inside the session. Sockets, logs and
 * the terminals' output all live in that folder, which the destructor removes. FootTarget and
 * XtermTarget each run cat in a terminal and read back the file it writes.
 */
#include "sway_session.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace brevix::wayland_test {

namespace {

using namespace std::chrono_literals;

constexpr const char* kTestUser = "brevix-wayland-test";

// Tries the condition before looking at the clock, so it runs at least once even with a timeout of
// zero. Callers also let the condition store what it found, such as the socket's path.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The user the session runs as when the test runs as root; made the first time.
bool ensure_test_user(std::string& error) {
    if (getpwnam(kTestUser)) return true;
    const auto made =
        e2e::run_program({"useradd", "--system", "--user-group", "--no-create-home", "--home-dir",
                          "/nonexistent", "--shell", "/usr/sbin/nologin", kTestUser},
                         {}, 30s);
    // The user is looked up again, so success means that it can be found and not just that useradd
    // returned 0.
    if (made && made->status == 0 && getpwnam(kTestUser)) return true;
    error =
        std::string("cannot make the user ") + kTestUser + " that runs sway (sway refuses to run as root)";
    return false;
}

}  // namespace

// Returns an empty string when nothing is missing, else one sentence naming all that is.
std::string SwaySession::missing_programs() {
    std::string missing;
    for (const char* program : {"sway", "foot", "wtype"}) {
        if (!e2e::program_on_path(program)) missing += std::string(missing.empty() ? "" : ", ") + program;
    }
    // Only root switches to another user, so runuser is needed only then.
    if (geteuid() == 0 && !e2e::program_on_path("runuser"))
        missing += missing.empty() ? "runuser" : ", runuser";
    return missing.empty() ? "" : "not installed: " + missing + " (./scripts/setup --test installs them)";
}

// Wraps a command so that it runs as the session's user and finds this compositor. env comes after
// runuser, so the variables are set for the program itself. Without a separate user, {"wtype",
// "a"} becomes env, the assignments, then wtype a. Needs display_, which start fills in once sway
// is up.
std::vector<std::string> SwaySession::as_session_user(const std::vector<std::string>& argv) const {
    std::vector<std::string> full;
    if (!user_.empty()) full = {"runuser", "-u", user_, "--"};
    full.insert(full.end(), {"env", "XDG_RUNTIME_DIR=" + runtime_dir_, "HOME=" + runtime_dir_,
                             "WAYLAND_DISPLAY=" + display_, "LANG=C.UTF-8", "LC_ALL=C.UTF-8"});
    if (!x_display_.empty()) full.push_back("DISPLAY=" + x_display_);
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
}

// Returns null and fills error on failure. Each early return destroys the half-built session,
// whose destructor cleans up what was made so far.
std::unique_ptr<SwaySession> SwaySession::start(std::string& error, bool xwayland) {
    std::unique_ptr<SwaySession> session(new SwaySession);
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (uid == 0) {
        if (!ensure_test_user(error)) return nullptr;
        const passwd* entry = getpwnam(kTestUser);
        session->user_ = kTestUser;
        // Copied at once, because getpwnam's entry may be overwritten by the next lookup.
        uid = entry->pw_uid;
        gid = entry->pw_gid;
    }
    char folder[] = "/tmp/brevix-sway-XXXXXX";
    if (!mkdtemp(folder)) {
        error = "cannot make a runtime folder for sway";
        return nullptr;
    }
    // Stored before the next step can fail, so that the destructor finds the folder to remove.
    session->runtime_dir_ = folder;
    // sway runs as the session's user and makes its sockets here; a runtime folder must belong to
    // its user and be closed to others.
    if (chown(folder, uid, gid) != 0 || chmod(folder, 0700) != 0) {
        error = "cannot give the runtime folder to the session's user";
        return nullptr;
    }
    const std::string config = session->runtime_dir_ + "/config";
    {
        std::ofstream out(config);
        out << "output HEADLESS-1 resolution 1280x900\n";
        // The display name is written to a temporary file and then renamed, so the wait for
        // x-display further down cannot read a half-written name.
        if (xwayland) {
            // sway gives its children the X display it made.
            out << "xwayland force\nexec sh -c 'echo \"$DISPLAY\" > " << session->runtime_dir_
                << "/x-display.tmp && mv " << session->runtime_dir_ << "/x-display.tmp "
                << session->runtime_dir_ << "/x-display'\n";
        } else {
            // No X server: the tests are about Wayland programs, and sway must not take an X display.
            out << "xwayland disable\n";
        }
    }
    auto find_socket = [&session] {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(session->runtime_dir_, ignored)) {
            const std::string name = entry.path().filename().string();
            // A lock file with the same prefix lies beside the socket, so the name alone is not
            // enough.
            if (name.rfind("wayland-", 0) == 0 && entry.is_socket(ignored)) return entry.path().string();
        }
        return std::string();
    };
    std::string socket;
    std::vector<std::string> argv;
    if (!session->user_.empty()) argv = {"runuser", "-u", session->user_, "--"};
    // Not as_session_user, since there is no display to point to yet. Both display variables are
    // emptied and the headless backend is chosen, so sway does not open inside the desktop the
    // tests run on.
    argv.insert(argv.end(),
                {"env", "XDG_RUNTIME_DIR=" + session->runtime_dir_, "HOME=" + session->runtime_dir_,
                 "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman",
                 "WAYLAND_DISPLAY=", "DISPLAY=", "sway", "-c", config});
    e2e::ChildProcess::Options options;
    options.log_path = session->runtime_dir_ + "/sway.log";
    session->sway_ = e2e::ChildProcess::spawn(argv, options);
    if (!session->sway_) {
        error = "cannot start sway";
        return nullptr;
    }
    // Ends early when sway exits, so a failed start does not take the full 20 s. The second check
    // catches a sway that made its socket and then died.
    if (!wait_for([&] { return !(socket = find_socket()).empty() || !session->sway_->running(); }, 20s) ||
        !session->sway_->running()) {
        std::ifstream log(options.log_path);
        std::stringstream text;
        text << log.rdbuf();
        error = "sway did not start:\n" + text.str();
        return nullptr;
    }
    // A full path, which Wayland clients accept in WAYLAND_DISPLAY. Set before the xhost call
    // below, which goes through as_session_user.
    session->display_ = socket;
    if (xwayland) {
        const std::string file = session->runtime_dir_ + "/x-display";
        if (!wait_for([&] { return std::filesystem::exists(file); }, 20s)) {
            error = "sway did not start XWayland (is xwayland installed?)";
            return nullptr;
        }
        std::ifstream in(file);
        std::getline(in, session->x_display_);
        // XWayland lets in its own user alone; the test process may be another.
        if (!session->user_.empty() &&
            !session->run({"env", "DISPLAY=" + session->x_display_, "xhost", "+si:localuser:root"})) {
            error = "xhost could not let the test's user reach XWayland";
            return nullptr;
        }
    }
    return session;
}

SwaySession::~SwaySession() {
    // The process is let go before the folder, because sway keeps its sockets and log there.
    sway_.reset();
    if (!runtime_dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime_dir_, ignored);
    }
}

// Output goes to log_name.log in the runtime folder, so programs running side by side need
// different names.
std::unique_ptr<e2e::ChildProcess> SwaySession::launch(const std::vector<std::string>& argv,
                                                       const std::string& log_name) {
    e2e::ChildProcess::Options options;
    options.log_path = runtime_dir_ + "/" + log_name + ".log";
    return e2e::ChildProcess::spawn(as_session_user(argv), options);
}

// False as well when the program gave no result, not only when it exited with an error.
bool SwaySession::run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
    const auto result = e2e::run_program(as_session_user(argv), {}, timeout);
    return result && result->status == 0;
}

// Empty while sway has made no such socket; command and tree then fail without running swaymsg.
std::string SwaySession::ipc_socket() const {
    std::string socket;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(runtime_dir_, ignored)) {
        if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) socket = entry.path().string();
    }
    return socket;
}

bool SwaySession::command(const std::string& command) {
    const std::string socket = ipc_socket();
    return !socket.empty() && run({"swaymsg", "-s", socket, command}, 10s);
}

// An empty string stands for any failure, which focused_app then reports as no focused window.
std::string SwaySession::tree() {
    const std::string socket = ipc_socket();
    if (socket.empty()) return "";
    const auto result =
        e2e::run_program(as_session_user({"swaymsg", "-s", socket, "-t", "get_tree"}), {}, 10s);
    if (!result || result->status != 0) return "";
    return result->output;
}

std::string SwaySession::focused_app() {
    // The focused window is the first node marked focused; its app_id follows within it.
    const std::string tree = this->tree();
    const std::size_t focused = tree.find("\"focused\": true");
    if (focused == std::string::npos) return "";
    const std::string key = "\"app_id\": \"";
    const std::size_t app = tree.find(key, focused);
    if (app == std::string::npos) return "";
    // Cuts out what stands between the quotes: "app_id": "foot" gives foot.
    const std::size_t start = app + key.size();
    return tree.substr(start, tree.find('"', start) - start);
}

std::unique_ptr<FootTarget> FootTarget::open(SwaySession& session, std::string& error) {
    std::unique_ptr<FootTarget> target(new FootTarget);
    target->path_ = session.runtime_dir() + "/typed.txt";
    std::error_code ignored;
    // The file's existence is the sign that the shell is running, so one left by an earlier target
    // must go first or the wait would end at once.
    std::filesystem::remove(target->path_, ignored);
    // The terminal's line discipline applies Backspace, as a shell's line editor would, and hands
    // on each line when Enter ends it.
    target->foot_ = session.launch({"foot", "-e", "sh", "-c", "exec cat > '" + target->path_ + "'"}, "foot");
    // The shell creates the file for its redirection before cat starts, so the file appears once
    // the terminal has run its command. A terminal that exits ends the wait early.
    if (!target->foot_ ||
        !wait_for([&] { return std::filesystem::exists(target->path_) || !target->foot_->running(); }, 20s) ||
        !target->foot_->running()) {
        error = "foot did not start (see " + session.runtime_dir() + "/foot.log)";
        return nullptr;
    }
    return target;
}

// Reads the file afresh on each call; a file that cannot be opened gives an empty string.
std::string FootTarget::contents() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Size is in bytes. On timeout it returns what has arrived, so the caller can compare and show the
// incomplete text. Typed text counts only after Enter, when the terminal hands the line on.
std::string FootTarget::wait_for_size(std::size_t size, std::chrono::milliseconds timeout) const {
    std::string text;
    wait_for([&] { return (text = contents()).size() >= size; }, timeout);
    return text;
}

// The same arrangement for an X program. The session must have been started with xwayland, or
// as_session_user passes no DISPLAY. The file has its own name, so a FootTarget can be open in the
// same session.
std::unique_ptr<XtermTarget> XtermTarget::open(SwaySession& session, std::string& error) {
    std::unique_ptr<XtermTarget> target(new XtermTarget);
    target->path_ = session.runtime_dir() + "/xterm-typed.txt";
    std::error_code ignored;
    std::filesystem::remove(target->path_, ignored);
    target->xterm_ = session.launch(
        {"xterm", "-u8", "-class", "BrevixXterm", "-e", "sh", "-c", "exec cat > '" + target->path_ + "'"},
        "xterm");
    if (!target->xterm_ ||
        !wait_for([&] { return std::filesystem::exists(target->path_) || !target->xterm_->running(); },
                  20s) ||
        !target->xterm_->running()) {
        error = "xterm did not start (see " + session.runtime_dir() + "/xterm.log)";
        return nullptr;
    }
    return target;
}

std::string XtermTarget::contents() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Like FootTarget's: returns at the first read with at least size bytes, or with what is there at
// the timeout.
std::string XtermTarget::wait_for_size(std::size_t size, std::chrono::milliseconds timeout) const {
    std::string text;
    wait_for([&] { return (text = contents()).size() >= size; }, timeout);
    return text;
}

}  // namespace brevix::wayland_test
