#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "base/result.h"
#include "selection_connection.h"
#include "task_queue.h"

namespace brevix::x11 {

// The thread that has the selections' connection to itself: it answers the server's events at any
// time and runs the work other threads hand it in between.
class SelectionThread final {
public:
    using Clock = std::chrono::steady_clock;
    // The next moment the thread must wake at without an event; none for no such moment.
    using NextWake = std::function<std::optional<Clock::time_point>()>;

    static Result<std::unique_ptr<SelectionThread>> start(SelectionConnection& connection,
                                                          NextWake next_wake);
    ~SelectionThread();

    SelectionThread(const SelectionThread&) = delete;
    SelectionThread& operator=(const SelectionThread&) = delete;

    // Runs `task` on the thread and returns what it returned.
    template <typename T>
    T call(std::function<T()> task) {
        std::promise<T> promise;
        std::future<T> future = promise.get_future();
        tasks_.post([&] { promise.set_value(task()); });
        return future.get();
    }

private:
    SelectionThread(SelectionConnection& connection, NextWake next_wake, int wake_fd);
    void run();
    void wake();

    SelectionConnection& connection_;
    NextWake next_wake_;
    int wake_fd_;
    TaskQueue tasks_;
    std::atomic<bool> quitting_ = false;
    std::thread thread_;
};

}  // namespace brevix::x11
