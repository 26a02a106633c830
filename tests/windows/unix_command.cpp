#include "unix_command.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "brevix_program.h"

namespace brevix::windows_e2e {

namespace {

std::wstring temp_file(const wchar_t* prefix) {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    wchar_t path[MAX_PATH];
    GetTempFileNameW(dir, prefix, 0, path);
    DeleteFileW(path);
    return path;
}

}  // namespace

std::string unix_path(const std::wstring& windows_path) {
    // Wine's own export; it exists in every wine kernel32.
    using ToUnix = char*(CDECL*)(LPCWSTR);
    static const auto to_unix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (to_unix == nullptr) return {};
    char* path = to_unix(windows_path.c_str());
    if (path == nullptr) return {};
    std::string out(path);
    HeapFree(GetProcessHeap(), 0, path);
    return out;
}

int run_unix(const std::string& command, unsigned timeout_ms) {
    // Wine starts a Unix program detached: its process handle never signals, so the command writes
    // its status into a file, renamed into place when complete.
    const std::wstring status = temp_file(L"bxs");
    const std::string status_unix = unix_path(status);
    if (status_unix.empty()) return -1;
    const std::string script = "(" + command + ") >/dev/null 2>&1; echo $? > '" + status_unix +
                               ".part' && mv '" + status_unix + ".part' '" + status_unix + "'";
    std::wstring line = L"Z:\\bin\\sh -c \"";
    // Windows splits the line into arguments: a quote inside is escaped; a backslash is literal unless
    // it precedes a quote, and the commands here have none.
    for (wchar_t ch : widen(script)) {
        if (ch == L'"') line.push_back(L'\\');
        line.push_back(ch);
    }
    line += L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return -1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    const ULONGLONG end = GetTickCount64() + timeout_ms;
    while (GetTickCount64() < end) {
        if (GetFileAttributesW(status.c_str()) != INVALID_FILE_ATTRIBUTES) {
            std::ifstream in(status.c_str());
            int code = -1;
            in >> code;
            in.close();
            DeleteFileW(status.c_str());
            return code;
        }
        Sleep(20);
    }
    return -1;
}

}  // namespace brevix::windows_e2e
