#pragma once
#include <Qt>
#include <optional>

namespace brevix::win32 {

// A chord as RegisterHotKey takes it: a virtual key and MOD_* flags.
struct WindowsChord {
    unsigned virtual_key = 0;
    unsigned modifiers = 0;

    bool operator==(const WindowsChord&) const = default;
};

// The virtual key and modifiers `qt_key` is typed with under the current keyboard layout (Meta is the
// Windows key); nullopt when the layout has no such key. Punctuation typed with Shift or AltGr gains
// those modifiers.
std::optional<WindowsChord> windows_chord(int qt_key, Qt::KeyboardModifiers modifiers);

}  // namespace brevix::win32
