/*
 * Creates a real window with a focused EDIT control and reads back what was typed into it. Input
 * reaches the control only while its own thread handles messages, so the constructor,
 * wait_for_text() and pump() all run a message loop through pump_once(). They must be called on
 * the thread that created the window.
 */
#include "edit_window.h"

namespace brevix::win32::testing {

namespace {

constexpr wchar_t kClassName[] = L"BrevixTestWindow";

// Empties the thread's queue without blocking and tells whether there was anything in it.
bool pump_once() {
    MSG msg;
    bool any = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        any = true;
    }
    return any;
}

}  // namespace

EditWindow::EditWindow() {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kClassName;
    // The result is ignored because a second EditWindow finds the class already registered, and
    // creating the window works all the same.
    RegisterClassW(&window_class);
    window_ = CreateWindowExW(0, kClassName, L"Brevix test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 500,
                              300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // edit_ stays null here, so ready() reports the failure.
    if (window_ == nullptr) return;
    edit_ = CreateWindowExW(0, L"EDIT", L"",
                            WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 0, 0, 480,
                            260, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    SetActiveWindow(window_);
    SetFocus(edit_);
    // Lets the messages from showing and focusing the window be handled before a test starts
    // typing.
    pump(100);
}

EditWindow::~EditWindow() {
    // Destroys the child edit control along with it.
    if (window_ != nullptr) DestroyWindow(window_);
    pump(20);
}

std::u32string EditWindow::text() const {
    const int length = GetWindowTextLengthW(edit_);
    // GetWindowTextW needs room for a terminating zero; the resize then cuts the string to the
    // count it copied.
    std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
    wide.resize(static_cast<std::size_t>(GetWindowTextW(edit_, wide.data(), length + 1)));
    std::u32string out;
    for (char32_t ch : to_utf32(wide)) {
        if (ch != U'\r') out.push_back(ch);
    }
    return out;
}

bool EditWindow::wait_for_text(const std::u32string& expected, DWORD timeout_ms) const {
    const ULONGLONG end = GetTickCount64() + timeout_ms;
    while (GetTickCount64() < end) {
        pump_once();
        if (text() == expected) return true;
        // Sleeps until a message arrives, but at most 10 ms, so the text and the deadline are
        // checked again soon.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    // One last look, so text that arrived at the deadline counts and a timeout of 0 still compares
    // once.
    return text() == expected;
}

void EditWindow::pump(DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    // The body runs before the time is checked, so pump(0) still handles what is waiting.
    do {
        pump_once();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (GetTickCount64() < end);
}

std::u32string to_utf32(const std::wstring& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto unit = static_cast<char32_t>(text[i]);
        // Joins a surrogate pair: for D83D DE42, 0x10000 + (0x3D << 10) + 0x242 gives 0x1F642. A
        // high half that ends the string has no partner and is kept as it is.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) {
            const auto low = static_cast<char32_t>(text[i + 1]);
            out.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            ++i;
        } else {
            out.push_back(unit);
        }
    }
    return out;
}

}  // namespace brevix::win32::testing
