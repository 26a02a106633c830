#pragma once
#include <windows.h>

namespace brevix::win32 {

// Whether the input method of `focus` (the focused window of the foreground thread) is composing,
// so that the keys typed go to it and not yet into the text: then no shortcut expands.
// In this process the composition string itself is read. Another process's input context cannot
// be read, so there it is the next best thing: its IME window reports the IME open and converting
// to native characters (not the alphanumeric mode a Japanese or Korean IME types Latin text in).
bool ime_composing(HWND focus);

// What the IME window of `focus`'s thread tells any process: open, and converting to native
// characters. Reads through window messages, so it works across processes.
bool ime_converting(HWND focus);

}  // namespace brevix::win32
