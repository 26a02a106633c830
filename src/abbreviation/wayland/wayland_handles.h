/*
 * Gives the C handles of libwayland and xkbcommon, and plain file descriptors, move-only owners
 * that release them when they go. ProxyDeleter picks its function by pointer type, ReleasedBy
 * takes it as a template argument, and UniqueFd does for an int what unique_ptr does for a
 * pointer. A display owner must outlive the owners of its proxies, because their destroy requests
 * travel over its connection.
 */
#pragma once
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

#include "input-method-unstable-v2-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace brevix::wayland {

// Owners of C handles released by one function.
template <auto Release>
struct ReleasedBy {
    // The pointer type is deduced, so the released function alone tells one deleter from another.
    template <typename T>
    void operator()(T* handle) const {
        if (handle) Release(handle);
    }
};

// The protocol's request functions are static inline, so they cannot be template arguments of a
// deleter shared between files; one deleter with an overload per proxy type serves them all.
struct ProxyDeleter {
    // Ends the connection itself, so it has to run after the overloads below have dealt with their
    // proxies.
    void operator()(wl_display* p) const { wl_display_disconnect(p); }
    void operator()(wl_registry* p) const { wl_registry_destroy(p); }
    // Frees the client's proxy only: wl_seat has a release request from version 5 on, and the seat
    // is bound at version 1.
    void operator()(wl_seat* p) const { wl_seat_destroy(p); }
    void operator()(wl_callback* p) const { wl_callback_destroy(p); }
    void operator()(zwp_input_method_manager_v2* p) const { zwp_input_method_manager_v2_destroy(p); }
    void operator()(zwp_input_method_v2* p) const { zwp_input_method_v2_destroy(p); }
    void operator()(zwp_input_method_keyboard_grab_v2* p) const {
        zwp_input_method_keyboard_grab_v2_release(p);
    }
    // Version 1 of the manager has no destructor request: this only forgets the proxy.
    void operator()(zwp_virtual_keyboard_manager_v1* p) const { zwp_virtual_keyboard_manager_v1_destroy(p); }
    void operator()(zwp_virtual_keyboard_v1* p) const { zwp_virtual_keyboard_v1_destroy(p); }
};

using DisplayHandle = std::unique_ptr<wl_display, ProxyDeleter>;
using RegistryHandle = std::unique_ptr<wl_registry, ProxyDeleter>;
using SeatHandle = std::unique_ptr<wl_seat, ProxyDeleter>;
using CallbackHandle = std::unique_ptr<wl_callback, ProxyDeleter>;
using InputMethodManagerHandle = std::unique_ptr<zwp_input_method_manager_v2, ProxyDeleter>;
using InputMethodHandle = std::unique_ptr<zwp_input_method_v2, ProxyDeleter>;
using KeyboardGrabHandle = std::unique_ptr<zwp_input_method_keyboard_grab_v2, ProxyDeleter>;
using VirtualKeyboardManagerHandle = std::unique_ptr<zwp_virtual_keyboard_manager_v1, ProxyDeleter>;
using VirtualKeyboardHandle = std::unique_ptr<zwp_virtual_keyboard_v1, ProxyDeleter>;

using XkbContext = std::unique_ptr<xkb_context, ReleasedBy<xkb_context_unref>>;
using XkbKeymap = std::unique_ptr<xkb_keymap, ReleasedBy<xkb_keymap_unref>>;
using XkbState = std::unique_ptr<xkb_state, ReleasedBy<xkb_state_unref>>;
using XkbComposeTable = std::unique_ptr<xkb_compose_table, ReleasedBy<xkb_compose_table_unref>>;
using XkbComposeState = std::unique_ptr<xkb_compose_state, ReleasedBy<xkb_compose_state_unref>>;

// A file descriptor, closed with its owner.
class UniqueFd final {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    // Empties the source first, then closes what is held here: moving an owner of 7 into an owner
    // of 5 closes 5, keeps 7 and leaves -1 in the source.
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // The caller must close what it gets; this owner then holds -1, and its destructor closes
    // nothing.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // The old descriptor is closed before the new one is stored, so `fd` must not be the one
    // already held.
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    // -1 stands for none, as 0 is a valid descriptor.
    int fd_ = -1;
};

}  // namespace brevix::wayland
