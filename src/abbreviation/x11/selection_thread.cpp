#include "selection_thread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

namespace brevix::x11 {

Result<std::unique_ptr<SelectionThread>> SelectionThread::start(SelectionConnection& connection,
                                                                NextWake next_wake) {
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) return fail("The clipboard could not be prepared (no event descriptor).");
    std::unique_ptr<SelectionThread> thread(new SelectionThread(connection, std::move(next_wake), wake));
    thread->thread_ = std::thread([raw = thread.get()] { raw->run(); });
    return thread;
}

SelectionThread::SelectionThread(SelectionConnection& connection, NextWake next_wake, int wake_fd)
    : connection_(connection),
      next_wake_(std::move(next_wake)),
      wake_fd_(wake_fd),
      tasks_([this] { wake(); }) {}

SelectionThread::~SelectionThread() {
    quitting_ = true;
    // Should the write fail, the thread still ends at its next event; nothing else can be done here.
    wake();
    if (thread_.joinable()) thread_.join();
    close(wake_fd_);
}

void SelectionThread::wake() {
    const std::uint64_t one = 1;
    if (write(wake_fd_, &one, sizeof one) < 0) {
        // An eventfd write fails only when its counter is full, and then the thread is awake anyway.
    }
}

void SelectionThread::run() {
    while (!quitting_) {
        tasks_.run(quitting_);
        connection_.handle_pending();
        XFlush(connection_.display());
        if (connection_.wait(next_wake_(), wake_fd_)) {
            std::uint64_t count = 0;
            if (read(wake_fd_, &count, sizeof count) < 0) count = 0;
        }
    }
}

}  // namespace brevix::x11
