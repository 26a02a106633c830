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

// A program with a text field for Brevix to type into: started, its window placed where it does not
// cover Brevix's, its field found by the field's window class. A field drawn by the program itself
// (Qt's widgets are no windows) has no class: the window is the field, and the program saves its
// text to `text_file` when asked with the registered message "BrevixSaveFieldText".
class TextProgram {
public:
    TextProgram(const std::wstring& exe, const wchar_t* field_class, const std::wstring& arguments = L"",
                std::wstring text_file = L"");
    bool ready() const { return field_ != nullptr; }
    HWND window() const { return window_; }
    HWND edit_window() const { return field_; }
    // The field's text as WM_GETTEXT gives it, or as the program saved it.
    std::wstring text() const;
    // Gives it the keyboard as a user does: a click into its text.
    bool focus() const;
    // Without a window manager wine leaves the X focus on the root window when the window that had it
    // goes (a closed Brevix form or picker), though Windows has made this program the foreground
    // again: xdotool's keys would reach nobody. Puts the X focus back on its window, as a window
    // manager would; the caret stays where it was.
    bool keyboard_back() const;

private:
    Program program_;
    std::wstring text_file_;
    HWND window_ = nullptr;
    HWND field_ = nullptr;
};

// Wine's Notepad: an EDIT control.
class Notepad final : public TextProgram {
public:
    Notepad() : TextProgram(L"C:\\windows\\system32\\notepad.exe", L"Edit") {}
};

}  // namespace brevix::windows_e2e
