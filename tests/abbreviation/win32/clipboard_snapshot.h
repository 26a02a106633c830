#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace brevix::win32::testing {

// Everything on the clipboard that lives in global memory, by format, read with the plain Win32
// calls; formats held as GDI handles (CF_BITMAP) are listed with no bytes.
struct ClipboardSnapshot {
    std::map<UINT, std::vector<unsigned char>> formats;
    bool taken = false;

    static ClipboardSnapshot take();
    // "" when both hold the same formats with the same bytes, else what differs.
    std::string difference(const ClipboardSnapshot& other) const;
};

// What a user copied: text, a small picture as a DIB and a format registered by some program.
// False when the clipboard could not be written.
bool copy_users_contents(const std::wstring& text);
// A small picture as a DIB and nothing else; false when the clipboard could not be written.
bool copy_picture_only();
UINT test_format();
// The value of a DWORD format on the clipboard, or -1 when absent.
long long clipboard_dword(const wchar_t* registered_name);

}  // namespace brevix::win32::testing
