/*
 * Works out the kind of session from environment variables and puts up to two expansion services
 * behind one interface. Starting tries the native service first: success brings up the inner one
 * beside it where XWayland runs, failure falls back to the inner one with the native reason
 * carried into the message. `native_running_` records that the native start succeeded and steers
 * insertion, while registrations and settings go to both services whether or not they run. The
 * explanation of what is reached is handed out at most once per object.
 */
#include "app/wayland_session.h"

#include <cstdlib>

namespace brevix {

DisplaySession display_session(const std::function<std::string(const char*)>& variable) {
    // Either variable is enough. WAYLAND_DISPLAY "wayland-0" with DISPLAY ":0" gives
    // kWaylandWithXWayland; with only DISPLAY set the result is kX11.
    const bool wayland = !variable("WAYLAND_DISPLAY").empty() || variable("XDG_SESSION_TYPE") == "wayland";
    if (!wayland) return DisplaySession::kX11;
    return variable("DISPLAY").empty() ? DisplaySession::kWaylandOnly : DisplaySession::kWaylandWithXWayland;
}

DisplaySession current_display_session() {
    return display_session([](const char* name) {
        const char* value = std::getenv(name);
        // `getenv` gives null for an unset variable, and a std::string must not be built from
        // null; unset and empty thus count the same.
        return std::string(value ? value : "");
    });
}

std::string wayland_unreachable_text() {
    return "This is a Wayland session without an X server (XWayland), and this compositor offers no "
           "input-method protocol that Brevix can use (GNOME and KDE Plasma do not; sway and the other "
           "wlroots compositors do), so Brevix cannot expand shortcuts here. In an X11 session (for "
           "example \"GNOME on Xorg\" or \"Plasma (X11)\" at login) it expands them everywhere.";
}

std::string wayland_partial_text() {
    return "This is a Wayland session: Brevix expands shortcuts only in programs that run through "
           "XWayland (X11 programs such as xterm, or programs started with GDK_BACKEND=x11 or "
           "QT_QPA_PLATFORM=xcb). Wayland programs, which are most of the desktop's own, are not "
           "reached: this compositor offers no input-method protocol that Brevix can use (GNOME and KDE "
           "Plasma do not; sway and the other wlroots compositors do). In an X11 session Brevix expands "
           "shortcuts everywhere.";
}

std::string wayland_native_text(bool with_x11) {
    return std::string(
               "This is a Wayland session: Brevix expands shortcuts in Wayland programs whose text "
               "fields take input methods (GTK programs, foot, Firefox)") +
           (with_x11 ? ", and in X11 programs through XWayland" : "") +
           ". Programs that take no input method, such as Qt programs running on Wayland, get the keys "
           "unchanged and no expansions.";
}

WaylandAwareService::WaylandAwareService(std::unique_ptr<AbbreviationService> inner, DisplaySession session,
                                         std::unique_ptr<AbbreviationService> native)
    : inner_(std::move(inner)),
      native_(session == DisplaySession::kX11 ? nullptr : std::move(native)),
      session_(session) {}

void WaylandAwareService::tell_once(const std::string& text) {
    // Without a note to call, `noted_` stays false and the text is not used up. It is set before
    // the call, so a note that leads back here does not repeat itself.
    if (noted_ || !note_) return;
    noted_ = true;
    note_(text);
}

Result<> WaylandAwareService::start() {
    if (!native_) return start_inner_only("");
    // Starting again while the native service runs leaves both services as they are.
    if (native_running_) return {};
    Result<> native = native_->start();
    if (!native) return start_inner_only(native.error());
    native_running_ = true;
    // X11 programs are reached too where XWayland runs; without it the native service is enough.
    const bool with_x11 = session_ == DisplaySession::kWaylandWithXWayland && inner_->start().ok();
    // A failed inner start does not fail the call: its error is dropped and the text leaves out
    // the XWayland programs.
    tell_once(wayland_native_text(with_x11));
    return {};
}

Result<> WaylandAwareService::start_inner_only(const std::string& native_failure) {
    const std::string why_not_native = native_failure.empty() ? "" : native_failure + "\n\n";
    // The inner service is not even tried without an X server; the native reason, if there is one,
    // comes before the general text.
    if (session_ == DisplaySession::kWaylandOnly) return fail(why_not_native + wayland_unreachable_text());
    if (Result<> started = inner_->start(); !started) {
        if (session_ == DisplaySession::kWaylandWithXWayland)
            return fail(started.error() + "\n\n" + why_not_native + wayland_partial_text());
        // On plain X11 the inner service's error is returned unchanged.
        return started;
    }
    if (session_ == DisplaySession::kWaylandWithXWayland) tell_once(why_not_native + wayland_partial_text());
    return {};
}

void WaylandAwareService::register_abbreviation(std::u32string shortcut, Replacement text,
                                                Report on_expanded) {
    // The native service gets copies because the arguments are moved into the inner one next; in
    // the opposite order it would receive moved-from values.
    if (native_) native_->register_abbreviation(shortcut, text, on_expanded);
    inner_->register_abbreviation(std::move(shortcut), std::move(text), std::move(on_expanded));
}

void WaylandAwareService::register_asking(std::u32string shortcut, Ask ask) {
    if (native_) native_->register_asking(shortcut, ask);
    inner_->register_asking(std::move(shortcut), std::move(ask));
}

Result<> WaylandAwareService::insert(Insertion insertion) {
    if (native_running_) {
        // Passed without a move so that `insertion` is still whole for the inner service if this
        // fails. The native error is then dropped, and the caller sees the inner result.
        if (Result<> inserted = native_->insert(insertion)) return inserted;
    }
    return inner_->insert(std::move(insertion));
}

void WaylandAwareService::set_undo(bool on, Report on_undone) {
    if (native_) native_->set_undo(on, on_undone);
    inner_->set_undo(on, std::move(on_undone));
}

void WaylandAwareService::set_app_rules_file(const std::string& path) {
    if (native_) native_->set_app_rules_file(path);
    inner_->set_app_rules_file(path);
}

void WaylandAwareService::set_ending_keys(EndingKeySet keys) {
    if (native_) native_->set_ending_keys(keys);
    inner_->set_ending_keys(keys);
}

void WaylandAwareService::remove_abbreviation(const std::u32string& shortcut) {
    if (native_) native_->remove_abbreviation(shortcut);
    inner_->remove_abbreviation(shortcut);
}

void WaylandAwareService::remove_all() {
    if (native_) native_->remove_all();
    inner_->remove_all();
}

void WaylandAwareService::stop() {
    if (native_) native_->stop();
    // Cleared so that insertion goes straight to the inner service and the next start tries the
    // native one anew.
    native_running_ = false;
    inner_->stop();
}

void WaylandAwareService::set_problem_report(Problem report) {
    if (native_) native_->set_problem_report(report);
    inner_->set_problem_report(std::move(report));
}

}  // namespace brevix
