#pragma once
#include <windows.h>

#include <string>
#include <thread>

#include "base/result.h"

namespace brevix::win32 {

// A thread of its own that holds the low-level keyboard and mouse hooks and pumps their messages;
// the hooks post each event to `reader_thread`.
class HookThread final {
public:
    explicit HookThread(DWORD reader_thread);
    ~HookThread();
    HookThread(const HookThread&) = delete;
    HookThread& operator=(const HookThread&) = delete;

    // Installs both hooks; a failure says why in words a user can read.
    Result<> start();

private:
    void run(std::string& error, bool& ok, HANDLE ready);

    DWORD reader_thread_;
    std::thread thread_;
    DWORD thread_id_ = 0;
};

}  // namespace brevix::win32
