#pragma once
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brevix::e2e {

// A program started for a test. Its output goes to `log_path` (or nowhere); it is ended when the
// object goes away.
class ChildProcess final {
public:
    struct Options {
        std::vector<std::string> environment;  // "NAME=value" entries added to or replacing ours
        std::string log_path;
        int pass_fd = -1;  // handed to the child as descriptor 3
    };

    static std::unique_ptr<ChildProcess> spawn(const std::vector<std::string>& argv, const Options& options);
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits for the program to end by itself; returns its exit status, or nothing on timeout.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    bool running();
    pid_t pid() const { return pid_; }

private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    pid_t pid_;
    std::optional<int> status_;
};

// Runs a program to its end and returns its exit status and standard output; nothing on timeout.
struct RunResult {
    int status = -1;
    std::string output;
};
std::optional<RunResult> run_program(const std::vector<std::string>& argv,
                                     const std::vector<std::string>& environment,
                                     std::chrono::milliseconds timeout);

bool program_on_path(const std::string& name);

}  // namespace brevix::e2e
