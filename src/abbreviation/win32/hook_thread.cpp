#include "hook_thread.h"

#include "injection_tag.h"

namespace brevix::win32 {

namespace {

// Low-level hooks carry no user data; each hook thread keeps its reader here.
thread_local DWORD t_reader_thread = 0;

LRESULT CALLBACK keyboard_proc(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION) {
        const auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam);
        if (event->dwExtraInfo != kInjectionTag) {
            const WPARAM packed = (static_cast<WPARAM>(event->flags & 0xFF) << 16) | (event->vkCode & 0xFFFF);
            PostThreadMessageW(t_reader_thread, kKeyMessage, packed, static_cast<LPARAM>(event->scanCode));
        }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

LRESULT CALLBACK mouse_proc(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION) {
        switch (wparam) {
            case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: case WM_XBUTTONDOWN:
            case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN: case WM_NCXBUTTONDOWN:
                PostThreadMessageW(t_reader_thread, kClickMessage, 0, 0);
                break;
            default:
                break;
        }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

std::string hook_error(const char* what) {
    return std::string("Brevix cannot watch the ") + what + ": Windows refused the hook (error " +
           std::to_string(GetLastError()) + ").";
}

}  // namespace

KeyEvent unpack_key(WPARAM wparam, LPARAM lparam) {
    KeyEvent event;
    event.vk = static_cast<std::uint32_t>(wparam & 0xFFFF);
    event.flags = static_cast<std::uint32_t>((wparam >> 16) & 0xFF);
    event.scan = static_cast<std::uint32_t>(lparam);
    return event;
}

HookThread::HookThread(DWORD reader_thread) : reader_thread_(reader_thread) {}

HookThread::~HookThread() {
    if (!thread_.joinable()) return;
    PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
    thread_.join();
}

bool HookThread::start(std::string& error) {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (ready == nullptr) {
        error = "Brevix cannot watch the keyboard: no event object (error " + std::to_string(GetLastError()) + ").";
        return false;
    }
    bool ok = false;
    thread_ = std::thread([this, &error, &ok, ready] { run(error, ok, ready); });
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
    if (!ok) thread_.join();
    return ok;
}

void HookThread::run(std::string& error, bool& ok, HANDLE ready) {
    t_reader_thread = reader_thread_;
    MSG msg;
    // Creates this thread's message queue before anyone posts WM_QUIT to it.
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    thread_id_ = GetCurrentThreadId();
    const HINSTANCE module = GetModuleHandleW(nullptr);
    HHOOK keyboard = SetWindowsHookExW(WH_KEYBOARD_LL, keyboard_proc, module, 0);
    HHOOK mouse = keyboard != nullptr ? SetWindowsHookExW(WH_MOUSE_LL, mouse_proc, module, 0) : nullptr;
    if (keyboard == nullptr || mouse == nullptr) {
        error = hook_error(keyboard == nullptr ? "keyboard" : "mouse");
        if (keyboard != nullptr) UnhookWindowsHookEx(keyboard);
        SetEvent(ready);
        return;
    }
    ok = true;
    SetEvent(ready);
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageW(&msg);
    }
    UnhookWindowsHookEx(mouse);
    UnhookWindowsHookEx(keyboard);
}

}  // namespace brevix::win32
