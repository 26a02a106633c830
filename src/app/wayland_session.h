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
// Wayland programs are reached natively; `with_x11`: X11 programs through XWayland too.
std::string wayland_native_text(bool with_x11);

// On a Wayland session, says honestly what expansion can reach. A `native` service (one that types
// into Wayland programs through the compositor's input-method protocol) is tried first; where it
// starts, the X11 service `inner` runs beside it for the programs on XWayland (the native one sees
// their keys but expands nothing there). Where it cannot start (the compositor lacks the protocol,
// or another input method holds it), `inner` serves alone as before: with no X server switching on
// fails with the reasons, with XWayland the first successful start of a run hands `note` the
// one-time explanation of what is reached. Everything else goes to both services.
class WaylandAwareService final : public AbbreviationService {
public:
    using Note = std::function<void(const std::string& text)>;

    WaylandAwareService(std::unique_ptr<AbbreviationService> inner, DisplaySession session,
                        std::unique_ptr<AbbreviationService> native = nullptr);

    // Called on the thread that calls `start` (the UI thread).
    void set_note(Note note) { note_ = std::move(note); }

    Result<> start() override;
    void register_abbreviation(std::u32string shortcut, Replacement text, Report on_expanded) override;
    void register_asking(std::u32string shortcut, Ask ask) override;
    void remove_abbreviation(const std::u32string& shortcut) override;
    void remove_all() override;
    void stop() override;
    // The native service first, while it runs: it refuses when no Wayland program has the focus.
    Result<> insert(Insertion insertion) override;
    void set_undo(bool on, Report on_undone) override;
    void set_problem_report(Problem report) override;
    void set_app_rules_file(const std::string& path) override;
    void set_ending_keys(EndingKeySet keys) override;
    bool reaches_wayland_programs() const override { return native_running_; }

private:
    Result<> start_inner_only(const std::string& native_failure);
    void tell_once(const std::string& text);

    std::unique_ptr<AbbreviationService> inner_;
    std::unique_ptr<AbbreviationService> native_;
    DisplaySession session_;
    Note note_;
    bool noted_ = false;
    bool native_running_ = false;
};

}  // namespace brevix
