#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "abbreviation/key_meaning.h"
#include "wayland_handles.h"

namespace brevix::wayland {

// The keyboard as the compositor describes it to the input method: a keymap in XKB text form and the
// modifier state it sends with it. Turns key events (evdev codes) into what they mean for the word
// being typed, with the real layout, levels, groups and dead keys.
class KeyTranslator final {
public:
    // Nothing when the keymap text does not compile.
    static std::unique_ptr<KeyTranslator> from_keymap(xkb_context* context, const std::string& text);
    // The layout xkbcommon picks from the environment (XKB_DEFAULT_LAYOUT and so on), else US.
    static std::unique_ptr<KeyTranslator> default_layout(xkb_context* context);

    KeyTranslator(const KeyTranslator&) = delete;
    KeyTranslator& operator=(const KeyTranslator&) = delete;

    void set_modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                       std::uint32_t group);
    // A press of the key with evdev code `key`.
    KeyMeaning translate(std::uint32_t key);
    void reset_compose();

    // The evdev code of a key that gives BackSpace without modifiers, if the keymap has one.
    std::optional<std::uint32_t> backspace_key() const;
    // The keymap as XKB text, for a virtual keyboard that types with it.
    const std::string& text() const { return text_; }

private:
    KeyTranslator() = default;

    std::string text_;
    XkbKeymap keymap_;
    XkbState state_;
    XkbComposeTable compose_table_;
    XkbComposeState compose_;
};

}  // namespace brevix::wayland
