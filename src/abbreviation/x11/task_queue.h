#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace brevix::x11 {

// Work that other threads hand to one worker thread, run there in the order it was posted.
class TaskQueue final {
public:
    using Task = std::function<void()>;

    // `wake` rouses the worker after each post; it runs on the posting thread.
    explicit TaskQueue(std::function<void()> wake);

    void post(Task task);
    // Worker: runs what was posted so far; the rest is left undone once `stopping` is set.
    void run(const std::atomic<bool>& stopping);
    // Drops what was posted and not run yet.
    void clear();

private:
    std::function<void()> wake_;
    std::mutex mutex_;
    std::vector<Task> tasks_;
};

}  // namespace brevix::x11
