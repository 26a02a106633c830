/*
 * Sends keymaps, keys, modifiers and other requests to the compositor in the order they were asked
 * for. A request goes out at once while no sync is pending and the queue is empty; otherwise it
 * waits in the queue. Sending a keymap starts a sync, and its callback drains the queue up to the
 * next keymap or closed gate. A closed gate is looked at again on resume, while finish passes
 * through gates regardless.
 */
#include "virtual_keyboard.h"

#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <utility>

namespace brevix::wayland {

const wl_callback_listener VirtualKeyboard::kSyncListener = {&VirtualKeyboard::on_synced};

VirtualKeyboard::VirtualKeyboard(wl_display* display, zwp_virtual_keyboard_manager_v1* manager, wl_seat* seat)
    : display_(display), keyboard_(zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat)) {}

VirtualKeyboard::~VirtualKeyboard() = default;

Result<> VirtualKeyboard::set_keymap(const std::string& text) {
    if (text == keymap_) return {};
    UniqueFd fd(memfd_create("brevix-keymap", MFD_CLOEXEC));
    if (!fd.valid())
        return fail("A keymap for Brevix's virtual keyboard could not be made (no memory file).");
    // The compositor reads the keymap up to and with its terminating NUL.
    const std::size_t size = text.size() + 1;
    std::size_t written = 0;
    // A write may take only part of the text, so each round goes on from the bytes already
    // written.
    while (written < size) {
        const ssize_t n = ::write(fd.get(), text.c_str() + written, size - written);
        if (n <= 0) return fail("A keymap for Brevix's virtual keyboard could not be written.");
        written += static_cast<std::size_t>(n);
    }
    // Recorded only once the text is fully written, so that a failed attempt is not mistaken for
    // the keymap in use when it is tried again.
    keymap_ = text;
    // The descriptor is duplicated when the request is queued, so it may close when this returns.
    send([this, fd = std::make_shared<UniqueFd>(std::move(fd)), size] {
        zwp_virtual_keyboard_v1_keymap(keyboard_.get(), WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd->get(),
                                       static_cast<std::uint32_t>(size));
        // Starting the sync inside the request makes the wait begin when the keymap is really
        // sent, even if it stood in the queue first.
        sync_.reset(wl_display_sync(display_));
        wl_callback_add_listener(sync_.get(), &kSyncListener, this);
    });
    return {};
}

void VirtualKeyboard::key(std::uint32_t time, std::uint32_t key, bool pressed) {
    send([this, time, key, pressed] {
        zwp_virtual_keyboard_v1_key(keyboard_.get(), time, key,
                                    pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    });
}

void VirtualKeyboard::modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                                std::uint32_t group) {
    send([this, depressed, latched, locked, group] {
        zwp_virtual_keyboard_v1_modifiers(keyboard_.get(), depressed, latched, locked, group);
    });
}

void VirtualKeyboard::then(std::function<void()> request) {
    send(std::move(request));
}

// An open gate met at the front is dropped at once by drain; behind a pending sync or earlier
// steps it is not asked until its turn comes.
void VirtualKeyboard::gate(std::function<bool()> open) {
    queued_.push_back({nullptr, std::move(open)});
    drain();
}

void VirtualKeyboard::resume() {
    drain();
}

void VirtualKeyboard::finish() {
    finishing_ = true;
    // A keymap still has to be taken before the keys after it; a few rounds are plenty.
    for (int round = 0; round < 8 && (sync_ || !queued_.empty()); ++round) {
        drain();
        // The roundtrip dispatches on_synced, which clears sync_ and drains further. A queued
        // keymap sets sync_ again, which is why several rounds may be needed; a negative result
        // means the connection failed.
        if (sync_ && wl_display_roundtrip(display_) < 0) break;
    }
}

void VirtualKeyboard::send(std::function<void()> request) {
    // Checking the queue as well as the sync keeps a new request from overtaking those waiting
    // behind a gate.
    if (!sync_ && queued_.empty()) {
        request();
        return;
    }
    queued_.push_back({std::move(request), nullptr});
}

void VirtualKeyboard::on_synced(void* data, wl_callback*, std::uint32_t) {
    auto* self = static_cast<VirtualKeyboard*>(data);
    // Has to be cleared before draining, since drain does nothing while a sync is pending.
    self->sync_.reset();
    self->drain();
}

void VirtualKeyboard::drain() {
    while (!sync_ && !queued_.empty()) {
        // A closed gate stays at the front and is asked again on the next drain.
        if (!finishing_ && queued_.front().open && !queued_.front().open()) return;
        Step step = std::move(queued_.front());
        queued_.pop_front();
        // A keymap request sets sync_ here, which ends the loop and holds back the steps after it.
        if (step.request) step.request();
    }
}

}  // namespace brevix::wayland
