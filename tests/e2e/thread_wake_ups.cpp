/*
 * Adds up the voluntary and involuntary switch counters that the kernel lists in each thread's
 * status file under /proc.
 */
#include "thread_wake_ups.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace brevix::e2e {

long wake_ups_of_other_threads() {
    long total = 0;
    const std::string main_thread = std::to_string(getpid());
    std::error_code unreadable;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", unreadable)) {
        // On Linux the main thread's id equals the process id.
        if (task.path().filename() == main_thread) continue;
        // If the thread has ended meanwhile, no line is read and it adds nothing.
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stol(line.substr(line.find(':') + 1));
        }
    }
    return total;
}

}  // namespace brevix::e2e
