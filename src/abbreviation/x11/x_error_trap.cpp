#include "x_error_trap.h"

#include <mutex>
#include <unordered_map>

namespace brevix::x11 {

namespace {

std::mutex& traps_mutex() {
    static std::mutex mutex;
    return mutex;
}
// The innermost trap of each connection.
std::unordered_map<Display*, XErrorTrap*>& traps() {
    static std::unordered_map<Display*, XErrorTrap*> map;
    return map;
}
XErrorHandler previous_handler = nullptr;

}  // namespace

// Xlib calls this with the connection locked; it must not make requests.
int route_x_error(Display* display, XErrorEvent* error) {
    {
        std::lock_guard lock(traps_mutex());
        auto it = traps().find(display);
        if (it != traps().end()) {
            XErrorTrap* trap = it->second;
            if (!trap->failed_) {
                trap->failed_ = true;
                trap->error_code_ = error->error_code;
                trap->request_code_ = error->request_code;
            }
            return 0;
        }
    }
    return previous_handler ? previous_handler(display, error) : 0;
}

XErrorTrap::XErrorTrap(Display* display) : display_(display) {
    static std::once_flag installed;
    std::call_once(installed, [] {
        previous_handler = XSetErrorHandler(route_x_error);
        // Xlib's own handler is returned when none was set.
        if (previous_handler == route_x_error) previous_handler = nullptr;
    });
    std::lock_guard lock(traps_mutex());
    auto [it, inserted] = traps().try_emplace(display_, this);
    if (!inserted) {
        outer_ = it->second;
        it->second = this;
    }
}

XErrorTrap::~XErrorTrap() {
    // Errors of requests made inside the trap must still land in it.
    XSync(display_, False);
    std::lock_guard lock(traps_mutex());
    if (outer_) {
        if (failed_ && !outer_->failed_) {
            outer_->failed_ = true;
            outer_->error_code_ = error_code_;
            outer_->request_code_ = request_code_;
        }
        traps()[display_] = outer_;
    } else {
        traps().erase(display_);
    }
}

bool XErrorTrap::failed() {
    XSync(display_, False);
    std::lock_guard lock(traps_mutex());
    return failed_;
}

std::string XErrorTrap::description() const {
    char text[128] = {};
    XGetErrorText(display_, error_code_, text, sizeof text);
    return std::string(text) + " (request " + std::to_string(request_code_) + ")";
}

}  // namespace brevix::x11
