#include "user_keyboard.h"

#include <windows.h>

namespace brevix::win32::testing {

bool type_as_user(const std::string& text, std::string& error) {
    // Wine runs a Unix program when CreateProcess is given one, but detached: its handle never tells
    // when it ends, so the caller waits for the typed text instead.
    std::wstring command = L"Z:\\usr\\bin\\xdotool type --delay 20 -- \"";
    for (char ch : text) command.push_back(static_cast<wchar_t>(static_cast<unsigned char>(ch)));
    command += L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        error = "cannot start xdotool (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace brevix::win32::testing
