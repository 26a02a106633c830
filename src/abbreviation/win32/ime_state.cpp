#include "ime_state.h"

#include <imm.h>

namespace brevix::win32 {

namespace {

// The IME window answers within a few milliseconds; a hung program must not stop the expansion.
constexpr UINT kAnswerTimeoutMs = 50;

// WM_IME_CONTROL requests; Windows' own headers keep them in the DDK.
constexpr WPARAM kGetConversionMode = 0x0001;
constexpr WPARAM kGetOpenStatus = 0x0005;

bool ask(HWND ime_window, WPARAM request, DWORD_PTR& answer) {
    return SendMessageTimeoutW(ime_window, WM_IME_CONTROL, request, 0, SMTO_ABORTIFHUNG, kAnswerTimeoutMs,
                               &answer) != 0;
}

}  // namespace

bool ime_composing(HWND focus) {
    if (focus == nullptr) return false;
    DWORD process = 0;
    GetWindowThreadProcessId(focus, &process);
    if (process == GetCurrentProcessId()) {
        const HIMC context = ImmGetContext(focus);
        if (context == nullptr) return false;
        const LONG length = ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0);
        ImmReleaseContext(focus, context);
        return length > 0;
    }
    return ime_converting(focus);
}

bool ime_converting(HWND focus) {
    const HWND ime_window = ImmGetDefaultIMEWnd(focus);
    if (ime_window == nullptr) return false;
    DWORD_PTR open = 0;
    DWORD_PTR mode = 0;
    if (!ask(ime_window, kGetOpenStatus, open) || open == 0) return false;
    return ask(ime_window, kGetConversionMode, mode) && (mode & IME_CMODE_NATIVE) != 0;
}

}  // namespace brevix::win32
