/*
 * Finds the slave keyboard that carries XTEST key events and copies the core keyboard's keymap
 * onto it. The id returned by the search is what the copy takes as its target; both work on the
 * caller's connection and report failure by an empty or false result.
 */
#include "xtest_keyboard.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>

#include <memory>
#include <string_view>

#include "x_error_trap.h"

namespace brevix::x11 {

std::optional<std::int32_t> xtest_keyboard_device(Display* display) {
    int opcode = 0;
    int event_base = 0;
    int error_base = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event_base, &error_base)) return std::nullopt;
    // XInput 2 requests need the client to announce its version first; 2.0 is enough for the
    // device query.
    int major = 2;
    int minor = 0;
    if (XIQueryVersion(display, &major, &minor) != Success) return std::nullopt;

    int count = 0;
    const std::unique_ptr<XIDeviceInfo, decltype(&XIFreeDeviceInfo)> devices(
        XIQueryDevice(display, XIAllDevices, &count), &XIFreeDeviceInfo);
    if (!devices) return std::nullopt;
    // The core keyboard is the first master keyboard, made with the server; others come from clients.
    int core_id = -1;
    for (int i = 0; i < count; ++i) {
        const XIDeviceInfo& device = devices.get()[i];
        if (device.use == XIMasterKeyboard && (core_id < 0 || device.deviceid < core_id))
            core_id = device.deviceid;
    }
    for (int i = 0; i < count; ++i) {
        const XIDeviceInfo& device = devices.get()[i];
        if (device.use != XISlaveKeyboard || device.attachment != core_id || !device.name) continue;
        // The server names it after its master: "Virtual core XTEST keyboard".
        const std::string_view name(device.name);
        // The suffix is 14 characters long; testing the size first keeps size() - 14 from wrapping
        // around on a shorter name.
        if (name.size() >= 14 && name.substr(name.size() - 14) == "XTEST keyboard") return device.deviceid;
    }
    return std::nullopt;
}

bool give_core_keymap(Display* display, std::int32_t device) {
    constexpr unsigned kWhole = XkbAllClientInfoMask | XkbAllServerInfoMask;
    XkbDescPtr keymap = XkbGetMap(display, kWhole, XkbUseCoreKbd);
    if (!keymap) return false;
    // The fetched map names the core keyboard, so without this XkbSetMap would write it back
    // there.
    keymap->device_spec = static_cast<unsigned short>(device);
    XErrorTrap trap(display);
    const bool sent = XkbSetMap(display, kWhole, keymap);
    XkbFreeKeyboard(keymap, 0, True);
    // XkbSetMap only queues requests; a refusal by the server shows once failed() has waited for
    // its answers.
    return sent && !trap.failed();
}

}  // namespace brevix::x11
