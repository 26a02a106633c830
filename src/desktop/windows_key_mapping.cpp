/*
 * Turns a Qt key and its modifiers into a virtual key and MOD_* flags. The requested modifiers are
 * translated first; keys with a fixed virtual key are then found without asking the layout. What
 * is left of Latin-1 goes through VkKeyScanW, which may add the modifiers the character is typed
 * with.
 */
#include "windows_key_mapping.h"

#include <QChar>
#include <utility>

#include <windows.h>

namespace brevix::win32 {

namespace {

constexpr std::pair<int, unsigned> kNamedKeys[] = {
    {Qt::Key_Space, VK_SPACE},    {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Return, VK_RETURN}, {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Insert, VK_INSERT},  {Qt::Key_Delete, VK_DELETE}, {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_Print, VK_SNAPSHOT}, {Qt::Key_Home, VK_HOME},     {Qt::Key_End, VK_END},
    {Qt::Key_Left, VK_LEFT},      {Qt::Key_Up, VK_UP},         {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},      {Qt::Key_PageUp, VK_PRIOR},  {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_Menu, VK_APPS},
};

// Virtual keys of letters and digits equal their ASCII codes, and F1..F24 are consecutive, so an
// offset is enough: Key_F5 gives VK_F1 + 4.
std::optional<unsigned> layout_independent_key(int qt_key) {
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return static_cast<unsigned>('A' + (qt_key - Qt::Key_A));
    if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) return static_cast<unsigned>('0' + (qt_key - Qt::Key_0));
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24)
        return static_cast<unsigned>(VK_F1 + (qt_key - Qt::Key_F1));
    for (const auto& [key, virtual_key] : kNamedKeys) {
        if (key == qt_key) return virtual_key;
    }
    return std::nullopt;
}

}  // namespace

std::optional<WindowsChord> windows_chord(int qt_key, Qt::KeyboardModifiers modifiers) {
    WindowsChord chord;
    if (modifiers & Qt::ControlModifier) chord.modifiers |= MOD_CONTROL;
    if (modifiers & Qt::AltModifier) chord.modifiers |= MOD_ALT;
    if (modifiers & Qt::ShiftModifier) chord.modifiers |= MOD_SHIFT;
    if (modifiers & Qt::MetaModifier) chord.modifiers |= MOD_WIN;
    if (const auto key = layout_independent_key(qt_key)) {
        chord.virtual_key = *key;
        return chord;
    }
    // Punctuation and accented letters sit where the layout puts them; Qt names a letter by its capital.
    if (qt_key <= Qt::Key_Space || qt_key > Qt::Key_ydiaeresis) return std::nullopt;
    // VkKeyScanW reports Shift for a capital. Looking up "ä" for Key_Adiaeresis keeps a Shift the
    // chord did not ask for out of the result.
    const QChar character = QChar(static_cast<char16_t>(qt_key)).toLower();
    const SHORT scan = VkKeyScanW(static_cast<WCHAR>(character.unicode()));
    if (scan == -1) return std::nullopt;
    chord.virtual_key = LOBYTE(scan);
    // Bits 1, 2 and 4 are Shift, Ctrl and Alt. AltGr counts as Ctrl with Alt, so "@" on a German
    // layout (AltGr+Q) gives 6 and adds both flags.
    const unsigned shift_state = HIBYTE(scan);
    if (shift_state & 1) chord.modifiers |= MOD_SHIFT;
    if (shift_state & 2) chord.modifiers |= MOD_CONTROL;
    if (shift_state & 4) chord.modifiers |= MOD_ALT;
    return chord;
}

}  // namespace brevix::win32
