#include <chrono>

#include "focus_return.h"

#include <windows.h>

namespace brevix {

namespace {

using namespace std::chrono_literals;

constexpr auto kFocusPatience = 500ms;
constexpr DWORD kFocusPollMs = 10;

class WindowsFocusReturn final : public FocusReturn {
public:
    void remember() override {
        window_ = GetForegroundWindow();
        caret_.reset();
        if (!window_) return;
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        // The caret of another program's window is known only through its thread's GUI state.
        if (!GetGUIThreadInfo(GetWindowThreadProcessId(window_, nullptr), &info) || !info.hwndCaret) return;
        POINT corner{info.rcCaret.left, info.rcCaret.bottom};
        if (ClientToScreen(info.hwndCaret, &corner)) caret_ = QPoint(corner.x, corner.y);
    }

    // Brevix is the foreground process when the picker closes, which is what lets SetForegroundWindow
    // hand the foreground on.
    bool give_back() override {
        if (!window_ || !IsWindow(window_)) return false;
        if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
        SetForegroundWindow(window_);
        const auto deadline = std::chrono::steady_clock::now() + kFocusPatience;
        for (;;) {
            if (GetForegroundWindow() == window_) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            Sleep(kFocusPollMs);
        }
    }

    std::optional<QPoint> caret() const override { return caret_; }

private:
    HWND window_ = nullptr;
    std::optional<QPoint> caret_;
};

}  // namespace

std::unique_ptr<FocusReturn> make_focus_return() {
    return std::make_unique<WindowsFocusReturn>();
}

}  // namespace brevix
