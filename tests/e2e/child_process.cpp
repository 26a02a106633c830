/*
 * Starts programs with posix_spawnp, each in a process group of its own, and waits for them by
 * polling. A ChildProcess keeps one running until it is destroyed, while run_program collects the
 * standard output of a short run and kills its group on timeout. Both go through the same helpers
 * for spawning and waiting. An exit status can be fetched from the system only once, so
 * ChildProcess stores it.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace brevix::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// An entry in `extra` replaces the inherited one of the same name: with DISPLAY=:5 in `extra`, an
// inherited DISPLAY=:0 is dropped. Keeping both would leave it to the program which one it finds.
std::vector<std::string> merged_environment(const std::vector<std::string>& extra) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string current(*entry);
        const std::string name = current.substr(0, current.find('='));
        bool replaced = false;
        for (const auto& e : extra) replaced = replaced || e.substr(0, e.find('=')) == name;
        if (!replaced) merged.push_back(current);
    }
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}

// The pointers lead into `strings`, which must outlive them unchanged. The null at the end is how
// posix_spawnp finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// Gives the process id, or -1 if the program can't be started. A negative descriptor means none,
// and `argv` needs at least the program's name.
pid_t spawn_with(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 int stdout_fd, const std::string& log_path, int pass_fd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const char* log = log_path.empty() ? "/dev/null" : log_path.c_str();
    if (stdout_fd >= 0) {
        // The duplicate doesn't inherit close-on-exec, so the pipe's end stays open in the program
        // as its standard output only.
        posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, log, O_WRONLY | O_CREAT | O_APPEND, 0600);
    }
    // Output and errors may open the same log separately; O_APPEND makes each write go to its end
    // instead of over the other's.
    posix_spawn_file_actions_addopen(&actions, 2, log, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (pass_fd >= 0) posix_spawn_file_actions_adddup2(&actions, pass_fd, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so that ending it also ends what it started.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 stands for the child's own process id, which is why kill(-pid) reaches the whole
    // group.
    posix_spawnattr_setpgroup(&attributes, 0);

    std::vector<std::string> args = argv;
    std::vector<std::string> env = merged_environment(environment);
    auto arg_pointers = pointers(args);
    auto env_pointers = pointers(env);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0].c_str(), &actions, &attributes, arg_pointers.data(),
                     env_pointers.data()) != 0) {
        pid = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Gives nothing while the process still runs at the deadline, and -1 if waitpid fails.
std::optional<int> wait_for(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // A process ended by a signal gives 128 plus its number, so SIGKILL (9) gives 137.
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0) return -1;
        // Checked after waitpid, so a timeout of 0 still looks once; running() relies on that.
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::spawn(const std::vector<std::string>& argv,
                                                  const Options& options) {
    const pid_t pid = spawn_with(argv, options.environment, -1, options.log_path, options.pass_fd);
    if (pid < 0) return nullptr;
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid));
}

ChildProcess::~ChildProcess() {
    // Once the process has been waited for, its id may belong to another one, so no signal is
    // sent.
    if (status_) return;
    kill(-pid_, SIGTERM);
    if (!wait(std::chrono::seconds(3))) {
        kill(-pid_, SIGKILL);
        // Collects the killed process, which would otherwise stay behind as a zombie.
        wait(std::chrono::seconds(3));
    }
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
    if (!status_) status_ = wait_for(pid_, timeout);
    return status_;
}

bool ChildProcess::running() {
    return !wait(std::chrono::milliseconds(0));
}

std::optional<RunResult> run_program(const std::vector<std::string>& argv,
                                     const std::vector<std::string>& environment,
                                     std::chrono::milliseconds timeout) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t pid = spawn_with(argv, environment, fds[1], "", -1);
    // With this copy of the write end open, the read below would never see the end of the output.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return std::nullopt;
    }
    RunResult result;
    const auto deadline = Clock::now() + timeout;
    bool timed_out = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the time left is worked out
        // again.
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (timed_out) kill(-pid, SIGKILL);
    const auto status = wait_for(pid, timed_out ? std::chrono::milliseconds(3000) : timeout);
    if (timed_out || !status) return std::nullopt;
    result.status = *status;
    return result;
}

bool program_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs(path);
    std::size_t start = 0;
    while (start <= dirs.size()) {
        // Without a further colon, find gives npos and the end of the string is used. For
        // "/bin:/usr/bin" the parts are 0 to 4 and 5 to 13; then `start` is 14 and the loop ends.
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace brevix::e2e
