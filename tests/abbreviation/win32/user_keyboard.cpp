/*
 * Produces keyboard input for the tests in two ways. The xdotool functions start a Unix program
 * under Wine, so the keys arrive as from a real keyboard, while the SendInput functions inject
 * them, optionally with a tag.
 */
#include "user_keyboard.h"

#include <vector>

#include <windows.h>

namespace brevix::win32::testing {

namespace {

bool run_xdotool(const std::string& arguments, std::string& error) {
    // Wine runs a Unix program when CreateProcess is given one, but detached: its handle never tells
    // when it ends, so the caller waits for the typed text instead.
    std::wstring command = L"Z:\\usr\\bin\\xdotool ";
    // Going through unsigned char keeps bytes from 0x80 up from being sign-extended into other
    // wide characters.
    for (char ch : arguments) command.push_back(static_cast<wchar_t>(static_cast<unsigned char>(ch)));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to the command line, so it gets the string's own mutable buffer.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        error = "cannot start xdotool (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace

bool type_as_user(const std::string& text, std::string& error) {
    // The quotes keep spaces inside one argument, and "--" keeps a text with a leading dash from
    // being read as an option.
    return run_xdotool("type --delay 20 -- \"" + text + "\"", error);
}

bool press_as_user(const std::string& key_name, std::string& error) {
    return run_xdotool("key --delay 20 " + key_name, error);
}

bool send_keys(const std::u32string& text, ULONG_PTR extra_info) {
    std::vector<INPUT> batch;
    const auto add = [&](WORD vk, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        input.ki.dwExtraInfo = extra_info;
        batch.push_back(input);
    };
    for (char32_t ch : text) {
        // The low byte is the virtual key and bit 0x100 means Shift. On a US layout "!" gives
        // 0x131: key 0x31 with Shift, so four events.
        const SHORT scan = VkKeyScanW(static_cast<wchar_t>(ch));
        const WORD vk = static_cast<WORD>(scan & 0xFF);
        const bool shifted = (scan & 0x100) != 0;
        if (shifted) add(VK_LSHIFT, false);
        add(vk, false);
        add(vk, true);
        if (shifted) add(VK_LSHIFT, true);
    }
    // One call for the whole batch keeps other input from landing between these keys.
    return SendInput(static_cast<UINT>(batch.size()), batch.data(), sizeof(INPUT)) == batch.size();
}

bool send_key(WORD vk, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return SendInput(1, &input, sizeof(INPUT)) == 1;
}

}  // namespace brevix::win32::testing
