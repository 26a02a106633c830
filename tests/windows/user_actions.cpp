/*
 * Acts on windows as a user at the X display would: clicks and keys go through xdotool, and
 * colours come from a screenshot. Points given relative to a window become screen coordinates
 * first. TextProgram builds on this: its constructor starts a program and stores its window and
 * field, and the later calls to click, read text or restore the keyboard work on those two
 * handles.
 */
#include "user_actions.h"

#include <cstdint>
#include <utility>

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
    // The text stands between the shell's single quotes, and "--" keeps text that begins with a
    // dash from being read as an option.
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
    // WM_GETTEXT counts the terminating null in the size it is given but not in its result: "abc"
    // needs 4 characters here, then shrinks to 3.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(SendMessageW(edit, WM_GETTEXT, static_cast<WPARAM>(text.size()),
                                                      reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

namespace {

// The first window of `parent`'s tree with this class.
HWND descendant_of_class(HWND parent, const wchar_t* field_class) {
    struct Search {
        const wchar_t* name;
        HWND found;
    } search{field_class, nullptr};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            GetClassNameW(child, name, 64);
            // Case is ignored, so "Edit" finds a control of class "EDIT"; returning FALSE below
            // ends the search at the first match.
            if (_wcsicmp(name, s->name) != 0) return TRUE;
            s->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A visible top-level window of the process that holds such a field (any, for none), and the field.
std::pair<HWND, HWND> window_with_field(DWORD process, const wchar_t* field_class) {
    for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner != process || !IsWindowVisible(w)) continue;
        if (field_class == nullptr) return {w, w};
        // A window without the field is passed over, and the search goes on down the z-order.
        if (HWND field = descendant_of_class(w, field_class)) return {w, field};
    }
    return {nullptr, nullptr};
}

}  // namespace

TextProgram::TextProgram(const std::wstring& exe, const wchar_t* field_class, const std::wstring& arguments,
                         std::wstring text_file)
    : program_(exe, arguments), text_file_(std::move(text_file)) {
    if (!program_.started()) return;
    std::pair<HWND, HWND> found;
    wait_until(
        [&] {
            // Searched afresh on each try, since a window can show before its field exists; a
            // failed try leaves both handles null.
            found = window_with_field(program_.id(), field_class);
            return found.second != nullptr;
        },
        kPatience);
    window_ = found.first;
    if (window_ == nullptr) return;
    SetWindowPos(window_, HWND_TOP, 760, 40, 480, 360, SWP_SHOWWINDOW);
    field_ = found.second;
}

std::wstring TextProgram::text() const {
    if (text_file_.empty()) return edit_text(field_);
    static const UINT save = RegisterWindowMessageW(L"BrevixSaveFieldText");
    DWORD_PTR saved = 0;
    // The program answers after writing the file, so a nonzero answer means the text can be read.
    // A timeout or a zero gives the message below instead of old contents.
    if (!SendMessageTimeoutW(window_, save, 0, 0, SMTO_ABORTIFHUNG, 5000, &saved) || saved == 0) {
        return L"(the program did not save its text)";
    }
    return widen(read_file(text_file_));
}

bool TextProgram::focus() const {
    return click(field_, 100, 100);
}

bool TextProgram::keyboard_back() const {
    // Wine keeps the X window's id in this property; without it there is nothing to name to
    // xdotool, and the result is false.
    const auto x_window = reinterpret_cast<std::uintptr_t>(GetPropW(window_, L"__wine_x11_whole_window"));
    return x_window != 0 && run_unix("xdotool windowfocus --sync " + std::to_string(x_window)) == 0;
}

}  // namespace brevix::windows_e2e
