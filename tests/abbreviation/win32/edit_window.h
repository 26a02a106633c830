#pragma once
#include <windows.h>

#include <string>

namespace brevix::win32::testing {

// A top-level window holding one multi-line EDIT control with the keyboard focus: the program that
// Brevix types into in these tests.
class EditWindow final {
public:
    EditWindow();
    ~EditWindow();
    EditWindow(const EditWindow&) = delete;
    EditWindow& operator=(const EditWindow&) = delete;

    bool ready() const { return edit_ != nullptr; }
    HWND edit() const { return edit_; }
    // The control's text with "\r\n" read as "\n".
    std::u32string text() const;
    // Pumps this thread's messages until the text is `expected` or `timeout_ms` has passed.
    bool wait_for_text(const std::u32string& expected, DWORD timeout_ms = 5000) const;
    // Pumps this thread's messages for `ms` milliseconds.
    static void pump(DWORD ms);

private:
    HWND window_ = nullptr;
    HWND edit_ = nullptr;
};

std::u32string to_utf32(const std::wstring& text);

}  // namespace brevix::win32::testing
