#pragma once
#include <functional>
#include <memory>
#include <string>

#include "abbreviation/service.h"

namespace brevix {

// What kind of graphical session Brevix runs in, as far as typing into other programs goes.
enum class DisplaySession {
    kX11,                  // an X server of its own (or no session that says otherwise)
    kWaylandWithXWayland,  // Wayland, with an X server for X11 programs
    kWaylandOnly,          // Wayland, with no X server at all
};

// Reads WAYLAND_DISPLAY, XDG_SESSION_TYPE and DISPLAY through `variable` (empty when unset).
DisplaySession display_session(const std::function<std::string(const char*)>& variable);
DisplaySession current_display_session();

// What the user is told in each Wayland case; empty for X11.
std::string wayland_unreachable_text();
std::string wayland_partial_text();

// On a Wayland session, says honestly what expansion can reach: with no X server switching on fails
// with the reason and the inner service is never started; with XWayland the first successful start
// of a run hands `note` the one-time explanation that only X11 programs are reached. Everything else
// goes to `inner` unchanged.
class WaylandAwareService final : public AbbreviationService {
public:
    using Note = std::function<void(const std::string& text)>;

    WaylandAwareService(std::unique_ptr<AbbreviationService> inner, DisplaySession session);

    // Called on the thread that calls `start` (the UI thread).
    void set_note(Note note) { note_ = std::move(note); }

    Result<> start() override;
    void register_abbreviation(std::u32string shortcut, Replacement text, Report on_expanded) override;
    void remove_all() override;
    void stop() override;
    void set_problem_report(Problem report) override;

private:
    std::unique_ptr<AbbreviationService> inner_;
    DisplaySession session_;
    Note note_;
    bool noted_ = false;
};

}  // namespace brevix
