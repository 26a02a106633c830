/*
 * Runs the work on its own thread while a nested event loop, woken by a timer, polls an atomic
 * flag that the worker sets last.
 */
#include "app/off_ui_thread.h"

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <thread>

namespace brevix {

namespace {

constexpr int kPollMs = 10;
constexpr int kPolled = 1;

}  // namespace

bool run_off_ui_thread(const std::function<void()>& work) {
    std::atomic<bool> done = false;
    std::thread worker([&] {
        work();
        done.store(true);
    });
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done.load()) loop.exit(kPolled);
    });
    poll.start();
    bool running = true;
    while (!done.load()) {
        // Any other exit code means something else ended the loop, such as the application
        // quitting; join() below still waits for the work.
        if (loop.exec(QEventLoop::ExcludeUserInputEvents) != kPolled) {
            running = false;
            break;
        }
    }
    worker.join();
    return running;
}

}  // namespace brevix
