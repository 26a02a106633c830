#pragma once
#include <windows.h>

#include <string>
#include <thread>

#include "key_event.h"

namespace brevix::win32 {

// Thread messages that the hooks post to the reading thread.
constexpr UINT kKeyMessage = WM_APP + 1;
constexpr UINT kClickMessage = WM_APP + 2;

KeyEvent unpack_key(WPARAM wparam, LPARAM lparam);

// A thread of its own that holds the low-level keyboard and mouse hooks and pumps their messages.
// The hook callbacks only copy each event and post it to `reader_thread`: Windows silently removes
// a hook that does not return within LowLevelHooksTimeout.
class HookThread final {
public:
    explicit HookThread(DWORD reader_thread);
    ~HookThread();
    HookThread(const HookThread&) = delete;
    HookThread& operator=(const HookThread&) = delete;

    // Installs both hooks; on failure returns false with a reason a user can read.
    bool start(std::string& error);

private:
    void run(std::string& error, bool& ok, HANDLE ready);

    DWORD reader_thread_;
    std::thread thread_;
    DWORD thread_id_ = 0;
};

}  // namespace brevix::win32
