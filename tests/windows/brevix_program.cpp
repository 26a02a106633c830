/*
 * Runs a program as a child process whose output goes to a temporary file, so a test can read what
 * was printed while the program still runs, look for its windows and wait for its end. If the
 * start fails, process_ stays null, which running(), wait_for_exit() and exit_code() check before
 * using it. The destructor ends a program that still runs and then deletes the file.
 */
#include "brevix_program.h"

#include <fstream>
#include <iterator>

namespace brevix::windows_e2e {

Program::Program(const std::wstring& exe, const std::wstring& arguments) {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    wchar_t path[MAX_PATH];
    // With 0 as the number, Windows picks an unused name and creates the file, which CREATE_ALWAYS
    // below then opens afresh.
    GetTempFileNameW(dir, L"bxo", 0, path);
    output_path_ = path;
    // The TRUE makes the file handle inheritable; without it the child could not write to the
    // file.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = out;
    // CreateProcessW may write into the command line, so it needs this modifiable string. The
    // quotes keep a path with spaces in one piece.
    std::wstring line = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    PROCESS_INFORMATION process{};
    if (CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process)) {
        CloseHandle(process.hThread);
        process_ = process.hProcess;
        id_ = process.dwProcessId;
    }
    // The child has its own inherited copy, so closing this one does not cut off its output.
    CloseHandle(out);
}

Program::~Program() {
    if (process_ != nullptr) {
        if (running()) {
            TerminateProcess(process_, 1);
            // TerminateProcess returns before the process is gone, and the output file should be
            // released before it is deleted.
            WaitForSingleObject(process_, 10000);
        }
        CloseHandle(process_);
    }
    DeleteFileW(output_path_.c_str());
}

bool Program::running() const {
    return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

bool Program::wait_for_exit(unsigned timeout_ms) {
    return process_ != nullptr && WaitForSingleObject(process_, timeout_ms) == WAIT_OBJECT_0;
}

int Program::exit_code() const {
    DWORD code = 0;
    if (process_ == nullptr || !GetExitCodeProcess(process_, &code) || code == STILL_ACTIVE) return -1;
    return static_cast<int>(code);
}

std::string Program::output() const {
    return read_file(output_path_);
}

std::vector<HWND> Program::windows(const std::wstring& title) const {
    struct Search {
        DWORD id;
        const std::wstring* title;
        std::vector<HWND> found;
    } search{id_, &title, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s->id && IsWindowVisible(window) && title_of(window) == *s->title) {
                s->found.push_back(window);
            }
            // TRUE keeps the enumeration going, so all matching windows are collected.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND Program::wait_for_window(const std::wstring& title, unsigned timeout_ms) const {
    HWND found = nullptr;
    wait_until(
        [&] {
            const auto all = windows(title);
            found = all.empty() ? nullptr : all.front();
            return found != nullptr;
        },
        std::chrono::milliseconds(timeout_ms));
    // Still null if the time ran out without a matching window.
    return found;
}

std::wstring title_of(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

POINT on_screen(HWND window, int x, int y) {
    POINT p{x, y};
    ClientToScreen(window, &p);
    return p;
}

std::string read_file(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_file(const std::wstring& path, const std::string& bytes) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring widen(const std::string& utf8) {
    const int size = static_cast<int>(utf8.size());
    // The first call only measures, the second converts. The explicit size leaves out a
    // terminator, and empty input gives length 0 and so an empty string.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), length);
    return out;
}

std::string narrow(const std::wstring& wide) {
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), length, nullptr, nullptr);
    return out;
}

}  // namespace brevix::windows_e2e
