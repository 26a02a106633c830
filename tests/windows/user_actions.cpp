#include "user_actions.h"

#include "screen.h"
#include "unix_command.h"

namespace brevix::windows_e2e {

std::string colour_at(HWND window, int x, int y) {
    const auto shot = Screenshot::take();
    if (!shot) return "no screenshot";
    const POINT p = on_screen(window, x, y);
    return shot->colour(p.x, p.y);
}

bool click(HWND window, int x, int y) {
    return click_at(on_screen(window, x, y));
}

bool click_at(POINT p) {
    // The pointer then leaves, as a user's hand does, so no hover look stays on what was clicked.
    return run_unix("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) +
                    " click 1 sleep 0.1 mousemove 1279 1023") == 0;
}

bool right_click_at(POINT p) {
    return run_unix("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 3") == 0;
}

bool type_as_user(const std::string& text) {
    return run_unix("xdotool type --delay 30 -- '" + text + "'") == 0;
}

bool press_keys(const std::string& keys) {
    return run_unix("xdotool key --delay 30 " + keys) == 0;
}

std::wstring environment(const wchar_t* name) {
    wchar_t value[MAX_PATH] = {};
    GetEnvironmentVariableW(name, value, MAX_PATH);
    return value;
}

// The text of an EDIT control, in this process or another.
std::wstring edit_text(HWND edit) {
    const auto length = SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(SendMessageW(edit, WM_GETTEXT, static_cast<WPARAM>(text.size()),
                                                      reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

Notepad::Notepad() : program_(L"C:\\windows\\system32\\notepad.exe") {
    wait_until(
        [&] {
            window_ = find_window();
            return window_ != nullptr;
        },
        kPatience);
    if (window_ == nullptr) return;
    SetWindowPos(window_, HWND_TOP, 760, 40, 480, 360, SWP_SHOWWINDOW);
    edit_ = FindWindowExW(window_, nullptr, L"Edit", nullptr);
}

bool Notepad::focus() const {
    return click(edit_, 100, 100);
}

HWND Notepad::find_window() const {
    HWND found = nullptr;
    for (HWND w = FindWindowW(L"Notepad", nullptr); w != nullptr;
         w = FindWindowExW(nullptr, w, L"Notepad", nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == program_.id() && IsWindowVisible(w)) found = w;
    }
    return found;
}

}  // namespace brevix::windows_e2e
