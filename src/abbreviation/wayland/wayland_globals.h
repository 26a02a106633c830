#pragma once
#include "base/result.h"
#include "wayland_handles.h"

namespace brevix::wayland {

// The compositor's objects the service needs: the first seat and the two protocol managers. The
// proxies are released before the connection that outlives them.
struct Globals {
    RegistryHandle registry;
    SeatHandle seat;
    InputMethodManagerHandle input_method_manager;
    VirtualKeyboardManagerHandle virtual_keyboard_manager;

    bool complete() const { return seat && input_method_manager && virtual_keyboard_manager; }
};

// Lists the compositor's globals (one roundtrip) and binds those it offers of the three.
Result<Globals> bind_globals(wl_display* display);

// What a user reads when the compositor lacks a protocol, naming the missing ones.
std::string missing_protocols_text(const Globals& globals);

}  // namespace brevix::wayland
