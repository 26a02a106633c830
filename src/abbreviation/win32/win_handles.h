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

// A kernel object handle (an event, a thread), closed when it goes out of scope.
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;
// An installed hook, removed when it goes out of scope, however the thread that holds it ends.
using UniqueHook = std::unique_ptr<std::remove_pointer_t<HHOOK>, HookRemover>;

}  // namespace brevix::win32
