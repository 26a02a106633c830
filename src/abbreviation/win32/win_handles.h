#pragma once
#include <windows.h>

#include <memory>
#include <type_traits>

namespace brevix::win32 {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
struct HookRemover {
    void operator()(HHOOK hook) const { UnhookWindowsHookEx(hook); }
};
struct GlobalFreer {
    void operator()(HGLOBAL memory) const { GlobalFree(memory); }
};
struct WindowDestroyer {
    void operator()(HWND window) const { DestroyWindow(window); }
};

// A kernel object handle (an event, a thread), closed when it goes out of scope.
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;
// An installed hook, removed when it goes out of scope, however the thread that holds it ends.
using UniqueHook = std::unique_ptr<std::remove_pointer_t<HHOOK>, HookRemover>;
// Movable global memory, freed unless it was handed to the clipboard (release() it then).
using UniqueGlobal = std::unique_ptr<std::remove_pointer_t<HGLOBAL>, GlobalFreer>;
// A window of this thread, destroyed when it goes out of scope.
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

// Global memory locked for reading or writing while this lives.
class GlobalLockGuard final {
public:
    explicit GlobalLockGuard(HGLOBAL memory) : memory_(memory), data_(GlobalLock(memory)) {}
    ~GlobalLockGuard() {
        if (data_) GlobalUnlock(memory_);
    }
    GlobalLockGuard(const GlobalLockGuard&) = delete;
    GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;

    void* data() const { return data_; }

private:
    HGLOBAL memory_;
    void* data_;
};

}  // namespace brevix::win32
