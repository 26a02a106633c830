/*
 * Reads and fills the real system clipboard with plain Win32 calls. take() copies the contents
 * into a map by format, and difference() describes how two such maps differ, so a test can compare
 * the clipboard before and after. The functions that fill it or read one value open it themselves
 * and close it again before returning. put() and put_picture() rely on their caller having it
 * open.
 */
#include "clipboard_snapshot.h"

#include <cstring>

namespace brevix::win32::testing {

namespace {

// Only one program can have the clipboard open at a time, so a refusal is retried: 50 tries, 20 ms
// apart, make about a second.
bool open_clipboard() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (OpenClipboard(nullptr)) return true;
        Sleep(20);
    }
    return false;
}

bool put(UINT format, const void* data, std::size_t size) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (memory == nullptr) return false;
    std::memcpy(GlobalLock(memory), data, size);
    GlobalUnlock(memory);
    // On success the system owns the memory and it must not be freed here. On failure it is still
    // ours, hence the GlobalFree below.
    if (SetClipboardData(format, memory) != nullptr) return true;
    GlobalFree(memory);
    return false;
}

bool put_picture() {
    // A 2 x 2 picture, 24 bits a pixel, rows padded to four bytes.
    struct {
        BITMAPINFOHEADER header;
        // A row is 2 pixels of 3 bytes, 6 in all, padded to 8; two rows make 16. The pixels follow
        // the header directly because 24-bit pictures need no colour table.
        unsigned char pixels[16];
    } dib{};
    dib.header.biSize = sizeof(BITMAPINFOHEADER);
    dib.header.biWidth = 2;
    dib.header.biHeight = 2;
    dib.header.biPlanes = 1;
    dib.header.biBitCount = 24;
    dib.header.biCompression = BI_RGB;
    dib.header.biSizeImage = sizeof(dib.pixels);
    const unsigned char pixels[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    std::memcpy(dib.pixels, pixels, sizeof(pixels));
    return put(CF_DIB, &dib, sizeof(dib));
}

}  // namespace

UINT test_format() {
    // Registering the same name again returns the same id, so callers may ask as often as they
    // like.
    return RegisterClipboardFormatW(L"Brevix Test Private Format");
}

ClipboardSnapshot ClipboardSnapshot::take() {
    ClipboardSnapshot out;
    if (!open_clipboard()) return out;
    out.taken = true;
    // Passing 0 starts the enumeration, each format leads to the next, and 0 ends it.
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
        // Enters the format before its data is read, so one that cannot be read is still listed,
        // with no bytes, and difference() notices when it disappears.
        auto& bytes = out.formats[format];
        // These are not plain global memory blocks, so GlobalSize and GlobalLock below do not
        // apply to them.
        if (format == CF_BITMAP || format == CF_PALETTE || format == CF_ENHMETAFILE ||
            format == CF_METAFILEPICT)
            continue;
        // The handle stays the clipboard's: its bytes are copied while the clipboard is open, and
        // it is never freed here.
        const HANDLE data = GetClipboardData(format);
        if (data == nullptr) continue;
        const SIZE_T size = GlobalSize(data);
        const void* locked = GlobalLock(data);
        if (locked == nullptr) continue;
        bytes.assign(static_cast<const unsigned char*>(locked),
                     static_cast<const unsigned char*>(locked) + size);
        GlobalUnlock(data);
    }
    CloseClipboard();
    return out;
}

std::string ClipboardSnapshot::difference(const ClipboardSnapshot& other) const {
    // Not empty, so a failed snapshot can never pass for an equal one.
    if (!taken || !other.taken) return "the clipboard could not be read";
    std::string out;
    for (const auto& [format, bytes] : formats) {
        const auto found = other.formats.find(format);
        if (found == other.formats.end()) {
            out += "format " + std::to_string(format) + " is gone; ";
        } else if (found->second != bytes) {
            out += "format " + std::to_string(format) + " has " + std::to_string(found->second.size()) +
                   " other bytes (was " + std::to_string(bytes.size()) + "); ";
        }
    }
    // The first loop walks only this snapshot's formats; added ones show up only from the other
    // side.
    for (const auto& entry : other.formats) {
        if (!formats.count(entry.first)) out += "format " + std::to_string(entry.first) + " is new; ";
    }
    return out;
}

bool copy_users_contents(const std::wstring& text) {
    if (!open_clipboard()) return false;
    bool ok = EmptyClipboard() != FALSE;
    // The extra element is the terminating zero. Once one step fails the later ones are skipped,
    // but the clipboard is still closed.
    ok = ok && put(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    ok = ok && put_picture();
    const char custom[] = "custom \x01\x02\x03 bytes";
    ok = ok && put(test_format(), custom, sizeof(custom));
    CloseClipboard();
    return ok;
}

bool copy_picture_only() {
    if (!open_clipboard()) return false;
    const bool ok = EmptyClipboard() != FALSE && put_picture();
    CloseClipboard();
    return ok;
}

long long clipboard_dword(const wchar_t* registered_name) {
    // -2 means that the clipboard did not open, -1 that the format is absent or too small. The
    // wider return type keeps a stored 0xFFFFFFFF apart from -1.
    if (!open_clipboard()) return -2;
    long long value = -1;
    const HANDLE data = GetClipboardData(RegisterClipboardFormatW(registered_name));
    if (data != nullptr && GlobalSize(data) >= sizeof(DWORD)) {
        DWORD dword = 0;
        std::memcpy(&dword, GlobalLock(data), sizeof(dword));
        GlobalUnlock(data);
        value = dword;
    }
    CloseClipboard();
    return value;
}

}  // namespace brevix::win32::testing
