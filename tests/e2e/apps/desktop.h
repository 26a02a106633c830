#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "xvfb_session.h"

namespace brevix::e2e {

// A private desktop for tests with real applications: Xvfb with the openbox window manager, so that
// programs get focus, activation and placement as on a user's machine; or, for what must work without
// one, the bare server.
class Desktop final {
public:
    enum class WindowManager { kOpenbox, kNone };
    static std::unique_ptr<Desktop> start(std::string& error,
                                          WindowManager manager = WindowManager::kOpenbox);
    ~Desktop();

    const XvfbSession& session() const { return *session_; }
    // A folder of its own for one program (its HOME, profile and files), inside the session folder.
    std::string make_folder(const std::string& name) const;

    // The first visible window whose name matches the extended regular expression `pattern`.
    std::string find_window_matching(const std::string& pattern, std::chrono::milliseconds timeout) const;
    // Raises the window and gives it the keyboard focus through the window manager (directly without one).
    bool activate(const std::string& window) const;
    // Switches the keyboard layout of the whole server ("us", "de", "fr").
    bool set_layout(const std::string& layout) const;

private:
    Desktop() = default;
    std::unique_ptr<XvfbSession> session_;
    std::unique_ptr<ChildProcess> window_manager_;
};

}  // namespace brevix::e2e
