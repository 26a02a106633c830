/*
 * Tasks pass from posting threads to the worker through a vector guarded by a mutex that is
 * released before wake_() or a task runs, so a task may post more.
 */
#include "task_queue.h"

#include <utility>

namespace brevix::x11 {

TaskQueue::TaskQueue(std::function<void()> wake) : wake_(std::move(wake)) {}

void TaskQueue::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_();
}

void TaskQueue::run(const std::atomic<bool>& stopping) {
    std::vector<Task> tasks;
    {
        std::lock_guard lock(mutex_);
        tasks.swap(tasks_);
    }
    for (auto& task : tasks) {
        if (stopping) break;
        task();
    }
}

void TaskQueue::clear() {
    std::lock_guard lock(mutex_);
    tasks_.clear();
}

}  // namespace brevix::x11
