/*
 * Reads a small file through the wide-character Windows calls: it converts the UTF-8 path, opens
 * it, makes sure it is a disk file and checks its size before and during the read. A missing file
 * or folder gives an empty optional, other failures an error text.
 */
#include <windows.h>

#include <memory>
#include <type_traits>

#include "small_file.h"

namespace brevix {

namespace {

// The first call only measures, the second fills a string of exactly that length. An empty path
// measures 0 and stays empty.
std::wstring wide(const std::string& utf8) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), result.data(), length);
    return result;
}

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

}  // namespace

Result<std::optional<std::string>> read_small_file(const std::string& path, std::size_t limit) {
    HANDLE opened =
        CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::optional<std::string>();
        return fail(path + " cannot be opened (error " + std::to_string(error) + ").");
    }
    // Wrapped only after the check above: unique_ptr skips null alone and would hand
    // INVALID_HANDLE_VALUE to CloseHandle.
    const std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser> file(opened);
    // A named pipe or a device would block or never end.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return fail(path + " is not a regular file.");
    const std::string too_large = path + " is larger than " + std::to_string(limit / 1024) + " KiB.";
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || static_cast<unsigned long long>(size.QuadPart) > limit)
        return fail(too_large);
    std::string content;
    char buffer[16384];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr))
            return fail(path + " cannot be read (error " + std::to_string(GetLastError()) + ").");
        if (got == 0) break;
        // The size taken at the start may be outdated by now, so the limit holds for the bytes
        // really read.
        if (content.size() + got > limit) return fail(too_large);
        content.append(buffer, got);
    }
    return std::optional<std::string>(std::move(content));
}

}  // namespace brevix
