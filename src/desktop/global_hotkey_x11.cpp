#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <vector>

#include "global_hotkey.h"
#include "hotkey_messages.h"
#include "x11_key_mapping.h"

// After Qt: X defines names Qt uses.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "abbreviation/x11/x_error_trap.h"
#include "abbreviation/x11/x_handles.h"

namespace brevix {

namespace {

struct KeyGrab {
    KeyCode keycode = 0;
    unsigned modifiers = 0;
    bool operator==(const KeyGrab&) const = default;
};

x11::ModifierMasks read_modifier_masks(Display* display) {
    const x11::XModifierMap map(XGetModifierMapping(display));
    if (!map) return {};
    std::array<std::vector<KeySym>, 8> keysyms;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            const KeyCode keycode = map->modifiermap[modifier * map->max_keypermod + i];
            if (keycode == 0) continue;
            for (int level = 0; level < 2; ++level) {
                keysyms[static_cast<std::size_t>(modifier)].push_back(
                    XkbKeycodeToKeysym(display, keycode, 0, level));
            }
        }
    }
    return x11::modifier_masks(keysyms);
}

// A passive grab of the chord's key on the root window, once for each combination of the lock keys so
// that it fires with Caps Lock or Num Lock on. Events come on a connection of its own, read on the UI
// thread when its socket has data.
class X11GlobalHotkey final : public GlobalHotkey {
public:
    X11GlobalHotkey() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        {
            const x11::XErrorTrap trap(display_.get());
            Bool supported = False;
            // Without it a held chord repeats as release and press pairs, which look like new presses.
            XkbSetDetectableAutoRepeat(display_.get(), True, &supported);
        }
        notifier_ =
            std::make_unique<QSocketNotifier>(ConnectionNumber(display_.get()), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                         [this] { read_events(); });
    }
    ~X11GlobalHotkey() override { clear(); }

    X11GlobalHotkey(const X11GlobalHotkey&) = delete;
    X11GlobalHotkey& operator=(const X11GlobalHotkey&) = delete;

    Result<> set(const QKeySequence& chord, std::function<void()> pressed) override {
        if (!display_) return fail(no_display_message(chord));
        const std::optional<KeyGrab> key = resolve(chord);
        if (!key) return fail(chord_unusable_message(chord));
        std::vector<KeyGrab> wanted;
        for (const unsigned locks : x11::lock_combinations(masks_)) {
            wanted.push_back({key->keycode, key->modifiers | locks});
        }
        std::vector<KeyGrab> fresh;
        for (const KeyGrab& grab : wanted) {
            if (std::find(grabs_.begin(), grabs_.end(), grab) == grabs_.end()) fresh.push_back(grab);
        }
        {
            x11::XErrorTrap trap(display_.get());
            const Window root = DefaultRootWindow(display_.get());
            for (const KeyGrab& grab : fresh) {
                XGrabKey(display_.get(), grab.keycode, grab.modifiers, root, False, GrabModeAsync,
                         GrabModeAsync);
            }
            // BadAccess: another client holds one of the combinations.
            if (trap.failed()) {
                ungrab(fresh);
                return fail(chord_taken_message(chord));
            }
        }
        std::vector<KeyGrab> stale;
        for (const KeyGrab& grab : grabs_) {
            if (std::find(wanted.begin(), wanted.end(), grab) == wanted.end()) stale.push_back(grab);
        }
        ungrab(stale);
        grabs_ = std::move(wanted);
        key_ = *key;
        chord_ = chord;
        pressed_ = std::move(pressed);
        down_ = false;
        // The replies waited for above may have queued events that the socket no longer announces.
        QTimer::singleShot(0, notifier_.get(), [this] { read_events(); });
        return {};
    }

    void clear() override {
        if (!display_) return;
        ungrab(grabs_);
        grabs_.clear();
        chord_ = {};
        pressed_ = nullptr;
        down_ = false;
    }

private:
    // The key and modifiers the chord is typed with on the current keymap, nullopt when it has none.
    std::optional<KeyGrab> resolve(const QKeySequence& chord) {
        if (chord.count() != 1) return std::nullopt;
        const QKeyCombination combination = chord[0];
        const KeySym symbol = x11::keysym_for_qt_key(combination.key());
        if (symbol == NoSymbol) return std::nullopt;
        const KeyCode keycode = XKeysymToKeycode(display_.get(), symbol);
        if (keycode == 0) return std::nullopt;
        masks_ = read_modifier_masks(display_.get());
        unsigned modifiers = x11::x_modifiers(combination.keyboardModifiers(), masks_);
        // A character on the key's shifted level ("!" on the "1" key) is typed with Shift.
        if (XkbKeycodeToKeysym(display_.get(), keycode, 0, 0) != symbol &&
            XkbKeycodeToKeysym(display_.get(), keycode, 0, 1) == symbol) {
            modifiers |= ShiftMask;
        }
        return KeyGrab{keycode, modifiers};
    }

    void ungrab(const std::vector<KeyGrab>& grabs) {
        if (grabs.empty()) return;
        const x11::XErrorTrap trap(display_.get());
        const Window root = DefaultRootWindow(display_.get());
        for (const KeyGrab& grab : grabs) XUngrabKey(display_.get(), grab.keycode, grab.modifiers, root);
    }

    void read_events() {
        int presses = 0;
        bool remapped = false;
        while (XPending(display_.get()) > 0) {
            XEvent event;
            XNextEvent(display_.get(), &event);
            if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping);
                remapped = remapped || event.xmapping.request != MappingPointer;
                continue;
            }
            if ((event.type != KeyPress && event.type != KeyRelease) || grabs_.empty()) continue;
            if (event.xkey.keycode != key_.keycode) continue;
            if (event.type == KeyRelease) {
                down_ = false;
                continue;
            }
            const unsigned chord_modifiers = ShiftMask | ControlMask | masks_.alt | masks_.super;
            // A key held down repeats its press; the chord fires once until it is released.
            if ((event.xkey.state & chord_modifiers & ~x11::lock_mask(masks_)) == key_.modifiers && !down_) {
                ++presses;
                down_ = true;
            }
        }
        if (remapped && !grabs_.empty()) {
            // The chord's key may sit on another keycode now; if it cannot be taken again it is let go.
            const QKeySequence chord = chord_;
            auto pressed = pressed_;
            if (!set(chord, pressed).ok()) clear();
        }
        // The handler may clear or replace the chord; it is called with no state of this object in use.
        const auto pressed = pressed_;
        for (int i = 0; i < presses && pressed; ++i) pressed();
    }

    x11::DisplayHandle display_;
    std::unique_ptr<QSocketNotifier> notifier_;
    x11::ModifierMasks masks_;
    std::vector<KeyGrab> grabs_;
    KeyGrab key_;
    QKeySequence chord_;
    std::function<void()> pressed_;
    bool down_ = false;
};

}  // namespace

std::unique_ptr<GlobalHotkey> make_global_hotkey() {
    return std::make_unique<X11GlobalHotkey>();
}

}  // namespace brevix
