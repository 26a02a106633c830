#include "app/wayland_session.h"

#include <cstdlib>

namespace brevix {

DisplaySession display_session(const std::function<std::string(const char*)>& variable) {
    const bool wayland = !variable("WAYLAND_DISPLAY").empty() || variable("XDG_SESSION_TYPE") == "wayland";
    if (!wayland) return DisplaySession::kX11;
    return variable("DISPLAY").empty() ? DisplaySession::kWaylandOnly : DisplaySession::kWaylandWithXWayland;
}

DisplaySession current_display_session() {
    return display_session([](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    });
}

std::string wayland_unreachable_text() {
    return "This is a Wayland session without an X server (XWayland). Wayland lets no program watch the "
           "keys typed into other programs or type into them, so Brevix cannot expand shortcuts here. "
           "In an X11 session (for example \"GNOME on Xorg\" or \"Plasma (X11)\" at login) it expands "
           "them everywhere.";
}

std::string wayland_partial_text() {
    return "This is a Wayland session: Brevix expands shortcuts only in programs that run through "
           "XWayland (X11 programs such as xterm, or programs started with GDK_BACKEND=x11 or "
           "QT_QPA_PLATFORM=xcb). Wayland programs, which are most of the desktop's own, are not "
           "reached: Wayland lets no program watch or type into them. In an X11 session Brevix expands "
           "shortcuts everywhere.";
}

WaylandAwareService::WaylandAwareService(std::unique_ptr<AbbreviationService> inner, DisplaySession session)
    : inner_(std::move(inner)), session_(session) {}

Result<> WaylandAwareService::start() {
    if (session_ == DisplaySession::kWaylandOnly) return fail(wayland_unreachable_text());
    if (Result<> started = inner_->start(); !started) {
        if (session_ == DisplaySession::kWaylandWithXWayland)
            return fail(started.error() + "\n\n" + wayland_partial_text());
        return started;
    }
    if (session_ == DisplaySession::kWaylandWithXWayland && !noted_ && note_) {
        noted_ = true;
        note_(wayland_partial_text());
    }
    return {};
}

void WaylandAwareService::register_abbreviation(std::u32string shortcut, Replacement text,
                                                Report on_expanded) {
    inner_->register_abbreviation(std::move(shortcut), std::move(text), std::move(on_expanded));
}

void WaylandAwareService::remove_all() {
    inner_->remove_all();
}

void WaylandAwareService::stop() {
    inner_->stop();
}

void WaylandAwareService::set_problem_report(Problem report) {
    inner_->set_problem_report(std::move(report));
}

}  // namespace brevix
