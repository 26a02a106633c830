/*
 * Types text into a Wayland compositor through a virtual keyboard that carries a whole XKB layout.
 * `open` connects, collects the seat and the keyboard manager through the registry listener,
 * compiles the layout and hands its keymap over; a TestKeyboard exists only after that, so `type`
 * need not check the connection or the keymap. `type` then decodes the UTF-8, looks each character
 * up in that same keymap and sends the key and modifier events. As both sides hold one keymap,
 * keycodes and modifier masks mean the same to each.
 */
#include "test_keyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace brevix::wayland_test {

// Public in the header so that the registry callback, a free function, can fill it in.
struct TestKeyboard::State {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    std::uint32_t time = 0;

    // `open` may give up at any step, so each member is checked. The protocol objects go before
    // the disconnect, since they belong to the connection.
    ~State() {
        if (keyboard) zwp_virtual_keyboard_v1_destroy(keyboard);
        if (manager) zwp_virtual_keyboard_manager_v1_destroy(manager);
        if (seat) wl_seat_destroy(seat);
        if (registry) wl_registry_destroy(registry);
        if (display) wl_display_disconnect(display);
        if (keymap) xkb_keymap_unref(keymap);
        if (context) xkb_context_unref(context);
    }

    struct Stroke {
        xkb_keycode_t keycode = 0;
        xkb_mod_mask_t modifiers = 0;
    };

    // The key and level of the first layout that type `ch`, fewest modifiers first.
    std::optional<Stroke> stroke_for(char32_t ch) const {
        // xkb_utf32_to_keysym turns a line feed into the Linefeed keysym, not Return, so Enter is
        // chosen by hand.
        const xkb_keysym_t wanted = ch == U'\n' ? XKB_KEY_Return : xkb_utf32_to_keysym(ch);
        std::optional<Stroke> best;
        for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap);
             ++key) {
            const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, key, 0);
            for (xkb_level_index_t level = 0; level < levels; ++level) {
                const xkb_keysym_t* syms = nullptr;
                // A level that gives no keysym, or several at once, cannot stand for one character
                // and is passed over.
                if (xkb_keymap_key_get_syms_by_level(keymap, key, 0, level, &syms) != 1 || syms[0] != wanted)
                    continue;
                xkb_mod_mask_t masks[4] = {};
                if (xkb_keymap_key_get_mods_for_level(keymap, key, 0, level, masks, 4) == 0) continue;
                // The strict comparison keeps the earlier find on a tie, that is, the lowest
                // keycode and then the lowest level.
                if (!best || __builtin_popcount(masks[0]) < __builtin_popcount(best->modifiers))
                    best = Stroke{key, masks[0]};
            }
        }
        return best;
    }

    // The key whose first level is `keysym`.
    std::optional<xkb_keycode_t> modifier_key(xkb_keysym_t keysym) const {
        for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap);
             ++key) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap, key, 0, 0, &syms) == 1 && syms[0] == keysym)
                return key;
        }
        return std::nullopt;
    }

    // XKB keycodes lie 8 above the evdev codes that the protocol carries: 38 goes out as 30. The
    // time is only a counter that rises by one per event, not a clock.
    void key(xkb_keycode_t keycode, bool press) {
        zwp_virtual_keyboard_v1_key(keyboard, time++, keycode - 8,
                                    press ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    }
};

namespace {

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t version) {
    auto* state = static_cast<TestKeyboard::State*>(data);
    // With several seats the first one announced is kept.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !state->seat) {
        state->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        state->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
    (void)version;
}

// Does nothing, but libwayland needs a handler for each event of the listener.
void on_global_remove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {on_global, on_global_remove};

std::u32string decode(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many bytes follow, and the shifted mask strips its length bits.
        // For "é" (C3 A9), extra is 1, C3 & 1F gives 3, and (3 << 6) | 29 gives E9. The input is
        // taken to be valid UTF-8; a sequence cut off at the end just stops early.
        const int extra = byte < 0x80 ? 0 : byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
        char32_t ch = extra == 0 ? byte : byte & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < text.size(); ++k) ch = (ch << 6) | (text[i + k] & 0x3F);
        out.push_back(ch);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

}  // namespace

TestKeyboard::TestKeyboard(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here because unique_ptr can delete State only where the type is complete.
TestKeyboard::~TestKeyboard() = default;

std::unique_ptr<TestKeyboard> TestKeyboard::open(const std::string& display, const std::string& layout,
                                                 std::string& error) {
    auto state = std::make_unique<State>();
    state->display = wl_display_connect(display.c_str());
    if (!state->display) {
        error = "cannot connect to the compositor at " + display;
        return nullptr;
    }
    state->registry = wl_display_get_registry(state->display);
    wl_registry_add_listener(state->registry, &kRegistryListener, state.get());
    // The globals are announced during this round trip, so seat and manager are known only after
    // it. The listener holds a raw pointer to the State, which stays valid when the unique_ptr is
    // moved later.
    wl_display_roundtrip(state->display);
    if (!state->seat || !state->manager) {
        error = "the compositor offers no seat or no virtual-keyboard protocol";
        return nullptr;
    }
    state->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names = {"evdev", "pc105", layout.c_str(), "", ""};
    state->keymap = state->context
                        ? xkb_keymap_new_from_names(state->context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS)
                        : nullptr;
    if (!state->keymap) {
        error = "no XKB layout \"" + layout + "\"";
        return nullptr;
    }
    char* text = xkb_keymap_get_as_string(state->keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    // The terminating NUL counts, as the keymap format is a NUL-terminated string.
    const std::size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("test-keymap", MFD_CLOEXEC);
    const bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
    std::free(text);
    if (!written) {
        if (fd >= 0) close(fd);
        error = "cannot hand the keymap over";
        return nullptr;
    }
    state->keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(state->manager, state->seat);
    zwp_virtual_keyboard_v1_keymap(state->keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<std::uint32_t>(size));
    // libwayland duplicated the descriptor when the request was queued, so this copy can go at
    // once.
    close(fd);
    // Keys sent before the compositor took the keymap are lost.
    if (wl_display_roundtrip(state->display) < 0) {
        error = "the compositor refused the keyboard";
        return nullptr;
    }
    return std::unique_ptr<TestKeyboard>(new TestKeyboard(std::move(state)));
}

bool TestKeyboard::type(const std::string& text, std::chrono::milliseconds gap) {
    State& s = *state_;
    const std::optional<xkb_keycode_t> shift = s.modifier_key(XKB_KEY_Shift_L);
    const std::optional<xkb_keycode_t> level3 = s.modifier_key(XKB_KEY_ISO_Level3_Shift);
    // Modifier masks have one bit per modifier index, so Shift can be told apart from the rest of
    // a stroke's mask.
    const xkb_mod_mask_t shift_mask = 1u << xkb_keymap_mod_get_index(s.keymap, XKB_MOD_NAME_SHIFT);
    for (char32_t ch : decode(text)) {
        const auto stroke = s.stroke_for(ch);
        // Characters before the one without a key have already been typed by then.
        if (!stroke) return false;
        // The modifier keys go down as a typist's would, and the compositor is told the state.
        std::vector<xkb_keycode_t> held;
        if ((stroke->modifiers & shift_mask) && shift) held.push_back(*shift);
        // Any modifier besides Shift is put down to the level-3 key (AltGr). A character on Shift
        // and AltGr together holds both keys.
        if ((stroke->modifiers & ~shift_mask) && level3) held.push_back(*level3);
        for (xkb_keycode_t key : held) s.key(key, true);
        // Sent before the character's key, so that the key is read at the right level; the zero
        // mask after the releases keeps the next character from inheriting it.
        zwp_virtual_keyboard_v1_modifiers(s.keyboard, stroke->modifiers, 0, 0, 0);
        s.key(stroke->keycode, true);
        s.key(stroke->keycode, false);
        for (xkb_keycode_t key : held) s.key(key, false);
        zwp_virtual_keyboard_v1_modifiers(s.keyboard, 0, 0, 0, 0);
        // Without a flush the events would wait in the client's buffer and arrive together, and
        // the gap would be lost.
        if (wl_display_flush(s.display) < 0) return false;
        std::this_thread::sleep_for(gap);
    }
    // Returns once the compositor has handled all the requests, and shows a connection that failed
    // on the way.
    return wl_display_roundtrip(s.display) >= 0;
}

}  // namespace brevix::wayland_test
