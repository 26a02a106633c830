#include "desktop.h"

#include <filesystem>
#include <sstream>

namespace brevix::e2e {

std::unique_ptr<Desktop> Desktop::start(std::string& error, WindowManager manager) {
    std::unique_ptr<Desktop> desktop(new Desktop);
    desktop->session_ = XvfbSession::start(error);
    if (!desktop->session_) return nullptr;
    if (manager == WindowManager::kNone) return desktop;
    const std::string display = "DISPLAY=" + desktop->session_->display();
    desktop->window_manager_ =
        desktop->session_->launch({"openbox", "--sm-disable"}, {"HOME=" + desktop->make_folder("openbox")});
    // The window manager is in charge once it has announced itself on the root window.
    const bool managed =
        desktop->window_manager_ &&
        wait_until(
            [&] {
                const auto result =
                    run_program({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, {display}, 5s);
                return result && result->status == 0 && result->output.find("window id") != std::string::npos;
            },
            20s);
    if (!managed) {
        error = "openbox did not start";
        return nullptr;
    }
    return desktop;
}

Desktop::~Desktop() {
    window_manager_.reset();
    session_.reset();
}

std::string Desktop::make_folder(const std::string& name) const {
    const std::string path = session_->directory() + "/" + name;
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
    return path;
}

std::string Desktop::find_window_matching(const std::string& pattern,
                                          std::chrono::milliseconds timeout) const {
    std::string window;
    // xdotool gives up at once when a window it looks at goes away meanwhile (as a closing program's
    // do): search again until the time is up.
    wait_until(
        [&] {
            const auto result =
                run_program({"xdotool", "search", "--sync", "--onlyvisible", "--name", pattern},
                            {"DISPLAY=" + session_->display()}, timeout);
            if (!result || result->status != 0) return false;
            std::istringstream lines(result->output);
            std::getline(lines, window);
            return !window.empty();
        },
        timeout);
    return window;
}

bool Desktop::activate(const std::string& window) const {
    if (!window_manager_) return session_->focus(window);
    // A request that reaches the window manager before it manages a window just mapped is lost, and
    // `--sync` then waits for ever: ask again.
    for (int attempt = 0; attempt < 6; ++attempt) {
        if (session_->xdotool({"windowactivate", "--sync", window}, 5s)) return true;
    }
    return false;
}

bool Desktop::set_layout(const std::string& layout) const {
    const auto result =
        run_program({"setxkbmap", "-layout", layout}, {"DISPLAY=" + session_->display()}, 10s);
    return result && result->status == 0;
}

}  // namespace brevix::e2e
