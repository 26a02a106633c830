#pragma once
#include <windows.h>

#include <string>
#include <string_view>

namespace brevix::win32 {

// The file name of the executable that owns `window` ("notepad.exe"), or "" when Windows will not
// say (the process has ended, or runs with rights that hide it).
std::wstring program_file_name(HWND window);

std::string to_utf8(std::wstring_view text);

}  // namespace brevix::win32
