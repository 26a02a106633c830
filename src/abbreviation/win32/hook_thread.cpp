/*
 * Runs both low-level hooks on a thread with a message loop, which Windows needs in order to call
 * them. start waits on an event until run has reported success or failure; the destructor ends the
 * loop with WM_QUIT and joins the thread.
 */
#include "hook_thread.h"

#include "hook_procs.h"
#include "win_handles.h"

namespace brevix::win32 {

namespace {

std::string hook_error(const char* what) {
    return std::string("Brevix cannot watch the ") + what + ": Windows refused the hook (error " +
           std::to_string(GetLastError()) + ").";
}

}  // namespace

HookThread::HookThread(DWORD reader_thread) : reader_thread_(reader_thread) {}

HookThread::~HookThread() {
    if (!thread_.joinable()) return;
    PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
    thread_.join();
}

Result<> HookThread::start() {
    const UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!ready) {
        return fail("Brevix cannot watch the keyboard: no event object (error " +
                    std::to_string(GetLastError()) + ").");
    }
    std::string error;
    bool ok = false;
    // `error` and `ok` are locals of start: run may touch them only before SetEvent, after which
    // start can return.
    thread_ = std::thread([this, &error, &ok, event = ready.get()] { run(error, ok, event); });
    WaitForSingleObject(ready.get(), INFINITE);
    if (ok) return {};
    thread_.join();
    return fail(error);
}

void HookThread::run(std::string& error, bool& ok, HANDLE ready) {
    set_hook_reader(reader_thread_);
    MSG msg;
    // Creates this thread's message queue before anyone posts WM_QUIT to it.
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    // Stored before the event is set, so the destructor has the id once start succeeds.
    thread_id_ = GetCurrentThreadId();
    const HINSTANCE module = GetModuleHandleW(nullptr);
    const UniqueHook keyboard(SetWindowsHookExW(WH_KEYBOARD_LL, keyboard_hook, module, 0));
    // Not tried after a keyboard failure, so that a second call cannot replace the error code
    // reported below.
    const UniqueHook mouse(keyboard ? SetWindowsHookExW(WH_MOUSE_LL, mouse_hook, module, 0) : nullptr);
    if (!keyboard || !mouse) {
        error = hook_error(!keyboard ? "keyboard" : "mouse");
        SetEvent(ready);
        return;
    }
    ok = true;
    SetEvent(ready);
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageW(&msg);
    }
}

}  // namespace brevix::win32
