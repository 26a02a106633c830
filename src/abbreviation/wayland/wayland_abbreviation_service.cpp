/*
 * Runs an input-method session on a worker thread and starts and stops it under one mutex.
 * Starting opens the session first, so a failure reaches the caller, and only then launches the
 * thread. Stopping sets a flag, wakes the thread through an eventfd, joins it and then destroys
 * the session.
 */
#include "wayland_abbreviation_service.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "input_method.h"

namespace brevix::wayland {

WaylandAbbreviationService::WaylandAbbreviationService() : wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WaylandAbbreviationService::~WaylandAbbreviationService() {
    {
        std::lock_guard lock(start_mutex_);
        close();
    }
    // The descriptor outlives the worker, which close has joined by now.
    if (wake_fd_ >= 0) ::close(wake_fd_);
}

Result<> WaylandAbbreviationService::start() {
    std::lock_guard lock(start_mutex_);
    if (session_) return {};
    if (wake_fd_ < 0) return fail("The keyboard watcher could not be prepared (no event descriptor).");
    Result<std::unique_ptr<InputMethodSession>> opened =
        InputMethodSession::open(matcher_, [this](const std::string& problem) { report_problem(problem); });
    if (!opened) return fail(opened.error());
    session_ = std::move(*opened);
    // An earlier close leaves the flag set, so it is cleared before the new thread can read it.
    stopping_ = false;
    // The thread holds a plain pointer, valid because close joins it before resetting session_.
    worker_ = std::thread([this, session = session_.get()] { session->run(wake_fd_, stopping_); });
    return {};
}

void WaylandAbbreviationService::stop() {
    {
        std::lock_guard lock(start_mutex_);
        close();
    }
    remove_all();
}

void WaylandAbbreviationService::close() {
    // Set before the wake-up write, so that the woken worker finds it true.
    stopping_ = true;
    if (worker_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
        worker_.join();
        // Reading sets the eventfd count back to zero; otherwise the descriptor would still be
        // readable for the next session. It is non-blocking, so the read returns even if nothing
        // was written.
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(wake_fd_, &count, sizeof count);
    }
    // Gives the keyboard back: from here keys reach programs without Brevix.
    session_.reset();
}

bool compositor_offers_input_method() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    // Without this check libwayland would fall back to the name wayland-0.
    if (!name || !*name) return false;
    DisplayHandle display(wl_display_connect(nullptr));
    if (!display) return false;
    Result<Globals> globals = bind_globals(display.get());
    return globals && globals->complete();
}

}  // namespace brevix::wayland

namespace brevix {

// Null means no Wayland display is named; nothing is connected here, so start can still fail.
std::unique_ptr<AbbreviationService> make_wayland_abbreviation_service() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) return nullptr;
    return std::make_unique<wayland::WaylandAbbreviationService>();
}

}  // namespace brevix
