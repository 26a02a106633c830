#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "wait_until.h"

namespace brevix::windows_e2e {

using namespace std::chrono_literals;
using testing::wait_until;
// How long the program under wine is given for what a user would wait for.
inline constexpr std::chrono::milliseconds kPatience = 20s;

// A running brevix.exe (or another program) with its standard output kept in a file; ended when
// this object goes.
class Program final {
public:
    Program(const std::wstring& exe, const std::wstring& arguments = L"");
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return process_ != nullptr; }
    DWORD id() const { return id_; }
    bool running() const;
    bool wait_for_exit(unsigned timeout_ms);
    // The exit code of a program that has ended, else -1.
    int exit_code() const;
    // Everything written to standard output so far.
    std::string output() const;
    // The visible top-level windows of this process with this title.
    std::vector<HWND> windows(const std::wstring& title) const;
    // The first such window, once there is one.
    HWND wait_for_window(const std::wstring& title, unsigned timeout_ms = 20000) const;

private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
    std::wstring output_path_;
};

// The title of a window.
std::wstring title_of(HWND window);
// A point of a window's client area in screen coordinates.
POINT on_screen(HWND window, int x, int y);
// The whole content of a file, or "" when it cannot be read.
std::string read_file(const std::wstring& path);
bool write_file(const std::wstring& path, const std::string& bytes);
bool exists(const std::wstring& path);
std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);

}  // namespace brevix::windows_e2e
