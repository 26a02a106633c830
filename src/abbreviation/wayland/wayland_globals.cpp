/*
 * Finds the compositor's objects that text insertion needs and binds each at version 1.
 * bind_globals attaches a listener to the registry and blocks for one roundtrip, during which
 * on_global runs once per advertised global and fills the Globals it gets as user data. An object
 * that is not offered leaves its handle null and is no error here; missing_protocols_text turns
 * the null handles into a sentence.
 */
#include "wayland_globals.h"

#include <cstring>
#include <string>

namespace brevix::wayland {

namespace {

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t /*version*/) {
    auto& globals = *static_cast<Globals*>(data);
    // With two seats announced, the second finds `globals.seat` set and matches no other branch,
    // so it is ignored.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals.seat) {
        globals.seat.reset(static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1)));
    } else if (std::strcmp(interface, zwp_input_method_manager_v2_interface.name) == 0) {
        globals.input_method_manager.reset(static_cast<zwp_input_method_manager_v2*>(
            wl_registry_bind(registry, name, &zwp_input_method_manager_v2_interface, 1)));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        globals.virtual_keyboard_manager.reset(static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1)));
    }
}

void on_global_remove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {on_global, on_global_remove};

}  // namespace

Result<Globals> bind_globals(wl_display* display) {
    Globals globals;
    globals.registry.reset(wl_display_get_registry(display));
    if (!globals.registry) return fail("The Wayland compositor's list of services could not be read.");
    wl_registry_add_listener(globals.registry.get(), &kRegistryListener, &globals);
    // The listener holds the address of `globals`: it must not move before the roundtrip ends.
    if (wl_display_roundtrip(display) < 0)
        return fail("The connection to the Wayland compositor failed while listing its services.");
    // The registry still carries the address of the local `globals` as listener data. Destroying
    // it before the return means no later event can reach that address, and release() keeps the
    // handle from destroying it twice.
    wl_registry_destroy(globals.registry.release());
    return globals;
}

std::string missing_protocols_text(const Globals& globals) {
    std::string missing;
    // Expects at least one null handle: with none, the sentence would name nothing.
    auto add = [&missing](const char* what) {
        if (!missing.empty()) missing += " and ";
        missing += what;
    };
    if (!globals.seat) add("a seat (keyboard)");
    if (!globals.input_method_manager) add("the input-method protocol (zwp_input_method_manager_v2)");
    if (!globals.virtual_keyboard_manager)
        add("the virtual-keyboard protocol (zwp_virtual_keyboard_manager_v1)");
    return "The Wayland compositor does not offer " + missing +
           ", which Brevix needs to expand shortcuts in Wayland programs.";
}

}  // namespace brevix::wayland
