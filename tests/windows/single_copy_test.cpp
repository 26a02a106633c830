// One brevix.exe per data file under wine, where process ids start afresh with each wine server: a
// lock that a copy which ended without cleaning up left behind must not be taken for a running copy.
#include <gtest/gtest.h>
#include <windows.h>

#include <QLockFile>
#include <QString>
#include <string>
#include <vector>

#include "brevix_program.h"
#include "user_actions.h"

namespace brevix::windows_e2e {
namespace {

const std::wstring kBrevix = widen(BREVIX_EXE);

std::wstring lock_folder() {
    return environment(L"LOCALAPPDATA") + L"\\Brevix\\instance\\";
}

std::vector<std::wstring> lock_files() {
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((lock_folder() + L"*.lock").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
        found.push_back(lock_folder() + entry.cFileName);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return found;
}

// Leaves at `path` a lock file as Qt's lock of a process that crashed leaves it, naming this test's
// own process, which runs: what a later copy finds when it got the number of one that crashed.
bool leave_lock_naming_this_process(const std::wstring& path) {
    // Whatever the copy left there gives way to what Qt writes.
    DeleteFileW(path.c_str());
    std::string bytes;
    {
        QLockFile lock(QString::fromStdWString(path));
        if (!lock.tryLock(0)) return false;
        bytes = read_file(path);
    }
    return !bytes.empty() && write_file(path, bytes);
}

TEST(SingleCopy, ALockLeftBehindNamingARunningProcessDoesNotKeepBrevixFromStarting) {
    const std::wstring data_file = environment(L"USERPROFILE") + L"\\.brevix_data.json";
    ASSERT_TRUE(write_file(data_file, "{\"snippets\": {\"General\": {}}, \"expansions\": 0}"));
    std::vector<std::wstring> locks;
    {
        Program running(kBrevix);
        ASSERT_NE(running.wait_for_window(L"Brevix"), nullptr) << running.output();
        locks = lock_files();
        ASSERT_FALSE(locks.empty());
        // A second start shows the running copy's window and ends.
        Program later(kBrevix);
        ASSERT_TRUE(later.wait_for_exit(20000)) << later.output();
        EXPECT_EQ(later.exit_code(), 0) << later.output();
        EXPECT_TRUE(running.running());
        // Ended by TerminateProcess, as by a crash.
    }
    for (const std::wstring& lock : locks) {
        ASSERT_TRUE(leave_lock_naming_this_process(lock)) << narrow(lock);
    }
    {
        Program next(kBrevix);
        // Its main window, not the box that says a running copy does not answer.
        const HWND window = next.wait_for_window(L"Brevix");
        ASSERT_NE(window, nullptr) << next.output();
        RECT client{};
        GetClientRect(window, &client);
        EXPECT_EQ(client.right - client.left, 680) << next.output();
        EXPECT_EQ(next.output().find("does not answer"), std::string::npos) << next.output();
    }
    DeleteFileW(data_file.c_str());
}

}  // namespace
}  // namespace brevix::windows_e2e
