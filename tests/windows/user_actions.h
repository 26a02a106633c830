#pragma once
#include <windows.h>

#include <string>

#include "brevix_program.h"

namespace brevix::windows_e2e {

// What a user sees and does on the X display wine draws on.
// "#rrggbb" at a point of a window's client area, from a picture of the screen.
std::string colour_at(HWND window, int x, int y);
bool click(HWND window, int x, int y);
bool click_at(POINT screen);
bool right_click_at(POINT screen);
// Types ASCII text (no single quotes) as from a keyboard.
bool type_as_user(const std::string& text);
// Presses keys by their X names ("Return", "ctrl+a").
bool press_keys(const std::string& keys);

std::wstring environment(const wchar_t* name);
// The text of an EDIT control, in this process or another; line ends as CR LF.
std::wstring edit_text(HWND edit);

// Wine's Notepad, placed where it does not cover Brevix's window.
class Notepad final {
public:
    Notepad();
    bool ready() const { return edit_ != nullptr; }
    HWND window() const { return window_; }
    HWND edit_window() const { return edit_; }
    std::wstring text() const { return edit_text(edit_); }
    // Gives it the keyboard as a user does: a click into its text.
    bool focus() const;

private:
    HWND find_window() const;

    Program program_;
    HWND window_ = nullptr;
    HWND edit_ = nullptr;
};

}  // namespace brevix::windows_e2e
