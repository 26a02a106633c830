/*
 * Sorts the events of one X connection into held-back keys in order of arrival, a noted Escape and
 * a mark that the keymap changed. drain only records; read also acts on the mark, so a change seen
 * by drain alone waits for the next read or reread_layouts.
 */
#include "control_events.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <utility>

namespace brevix::x11 {

ControlEvents::ControlEvents(Display* control, KeyboardLayout& layout, KeyboardLayout& typing_layout,
                             std::uint8_t sentinel, int xkb_event_base, Report report)
    : control_(control),
      layout_(layout),
      typing_layout_(typing_layout),
      sentinel_(sentinel),
      xkb_event_base_(xkb_event_base),
      report_(std::move(report)) {}

void ControlEvents::drain() {
    while (XPending(control_)) {
        XEvent event;
        XNextEvent(control_, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            layout_stale_ = true;
        } else if (event.type == xkb_event_base_) {
            layout_stale_ = true;
        } else if (event.type == KeyPress || event.type == KeyRelease) {
            // Only Brevix's own grab sends keys to this connection.
            const auto keycode = static_cast<std::uint8_t>(event.xkey.keycode);
            if (keycode == sentinel_) continue;
            // Escape stops what is still to be typed; it is not passed on.
            if (XkbKeycodeToKeysym(control_, keycode, 0, 0) == XK_Escape) {
                // The release is dropped as well, so no lone Escape release is sent on.
                if (event.type == KeyPress) escape_pressed_ = true;
                continue;
            }
            held_back_.push_back({event.type == KeyPress, keycode});
        }
    }
}

void ControlEvents::read() {
    drain();
    if (layout_stale_) reread_layouts();
}

void ControlEvents::reread_layouts() {
    // Cleared before the attempt, so a failure is reported once per change, not at each read.
    layout_stale_ = false;
    if (!layout_.refresh() || !typing_layout_.refresh())
        report_("The keyboard layout could not be read again after it changed.");
}

// Releases do not count: a key pressed before the grab may be let go during it.
bool ControlEvents::key_pressed() const {
    return std::any_of(held_back_.begin(), held_back_.end(),
                       [](const HeldBackKey& key) { return key.press; });
}

void ControlEvents::forget() {
    forget(held_back_.size());
}

// `count` must not exceed the number of keys held. Escape is cleared even when some keys remain.
void ControlEvents::forget(std::size_t count) {
    held_back_.erase(held_back_.begin(), held_back_.begin() + static_cast<std::ptrdiff_t>(count));
    escape_pressed_ = false;
}

}  // namespace brevix::x11
