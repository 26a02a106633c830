/*
 * Finds a window's program through its process id and full image path, and turns UTF-16 text into
 * UTF-8. A failed lookup gives an empty string.
 */
#include "program_name.h"

#include "win_handles.h"

namespace brevix::win32 {

std::wstring program_file_name(HWND window) {
    DWORD process_id = 0;
    if (window == nullptr || GetWindowThreadProcessId(window, &process_id) == 0) return {};
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
    if (!process) return {};
    wchar_t path[MAX_PATH * 2] = {};
    // Goes in as the buffer's size in characters and comes back as the path's length without the
    // terminating null, which the view below relies on.
    DWORD size = MAX_PATH * 2;
    if (!QueryFullProcessImageNameW(process.get(), 0, path, &size)) return {};
    const std::wstring_view full(path, size);
    const std::size_t slash = full.find_last_of(L"\\/");
    return std::wstring(slash == std::wstring_view::npos ? full : full.substr(slash + 1));
}

std::string to_utf8(std::wstring_view text) {
    if (text.empty()) return {};
    // This call only measures. With the length passed in, no terminating null is counted.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                            nullptr);
    }
    return out;
}

}  // namespace brevix::win32
