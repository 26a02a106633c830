#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "base/result.h"
#include "wayland_handles.h"

namespace brevix::wayland {

// Brevix's own keyboard on the seat: the keys it passes on and the Backspaces it types. Keys from it
// go to the focused program, not back to the input method's grab.
//
// Every request goes out in the order it was asked for, and after a new keymap nothing follows until
// the compositor has taken it (a sync roundtrip): keys sent sooner are lost. Requests of the input
// method that must come after keys of this keyboard join the same order through `then`.
class VirtualKeyboard final {
public:
    VirtualKeyboard(wl_display* display, zwp_virtual_keyboard_manager_v1* manager, wl_seat* seat);
    VirtualKeyboard(const VirtualKeyboard&) = delete;
    VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;
    ~VirtualKeyboard();

    bool valid() const { return keyboard_ != nullptr; }
    bool has_keymap() const { return !keymap_.empty(); }
    const std::string& keymap() const { return keymap_; }

    // The keymap in XKB text form; nothing is sent when it is the one in use.
    Result<> set_keymap(const std::string& text);
    void key(std::uint32_t time, std::uint32_t key, bool pressed);
    void modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
    void then(std::function<void()> request);
    // Nothing asked for after this goes out before `open` says so; `resume` looks again.
    void gate(std::function<bool()> open);
    void resume();
    // Sends everything still waiting, through open gates, before the keyboard goes away: keys typed
    // while a text waited are not lost by switching off.
    void finish();

    // True while requests wait behind a gate (as opposed to the compositor, which says when).
    bool gated() const { return !sync_ && !queued_.empty(); }

private:
    static void on_synced(void* data, wl_callback* callback, std::uint32_t);
    static const wl_callback_listener kSyncListener;
    void send(std::function<void()> request);
    void drain();

    struct Step {
        std::function<void()> request;
        std::function<bool()> open;  // set for a gate
    };

    wl_display* display_;
    VirtualKeyboardHandle keyboard_;
    std::string keymap_;
    CallbackHandle sync_;
    std::deque<Step> queued_;
    bool finishing_ = false;
};

}  // namespace brevix::wayland
