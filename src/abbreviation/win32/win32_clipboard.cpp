/*
 * Wraps the Windows clipboard around a message-only window whose user data points back to the
 * object. Data is copied in and out as bytes, or a format is offered without data; Windows then
 * asks the window for it later, and window_proc hands the request to render_. Listing, reading,
 * emptying and writing belong between a successful open and its close.
 */
#include "win32_clipboard.h"

#include <algorithm>
#include <cstring>

namespace brevix::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"BrevixClipboardOwner";

bool is_enhanced_metafile(UINT format) {
    return format == CF_ENHMETAFILE || format == CF_DSPENHMETAFILE;
}

// Formats whose data is a GDI object or a handle of the owner's own, not memory to copy.
bool is_other_handle(UINT format) {
    switch (format) {
        case CF_BITMAP:
        case CF_DSPBITMAP:
        case CF_PALETTE:
        case CF_METAFILEPICT:
        case CF_DSPMETAFILEPICT:
        case CF_OWNERDISPLAY:
            return true;
        default:
            return (format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST) ||
                   (format >= CF_PRIVATEFIRST && format <= CF_PRIVATELAST);
    }
}

}  // namespace

Win32Clipboard::Win32Clipboard() {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = module;
    wc.lpszClassName = kWindowClass;
    // A second service in the process finds the class registered already.
    RegisterClassW(&wc);
    window_.reset(
        CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr));
    if (window_) SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32Clipboard::~Win32Clipboard() {
    if (window_) SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
}

LRESULT CALLBACK Win32Clipboard::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Null for messages that arrive during creation, before the constructor has stored the
    // pointer.
    auto* self = reinterpret_cast<Win32Clipboard*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_RENDERFORMAT:
            // The program that asks has the clipboard open already, so it is not opened here,
            // unlike for WM_RENDERALLFORMATS.
            if (self && self->render_) self->render_(static_cast<UINT>(wparam));
            return 0;
        case WM_RENDERALLFORMATS:
            // Brevix is going while its text is on offer: it is put there, so a paste still works.
            if (self && self->render_ && OpenClipboard(window)) {
                // Another program may have taken the clipboard before it was opened here, and its
                // contents must not be touched.
                if (GetClipboardOwner() == window) self->render_(CF_UNICODETEXT);
                CloseClipboard();
            }
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

bool Win32Clipboard::open() {
    return window_ && OpenClipboard(window_.get());
}

void Win32Clipboard::close() {
    CloseClipboard();
}

std::vector<UINT> Win32Clipboard::formats() {
    std::vector<UINT> out;
    // Each format leads to the next, starting from 0. A 0 coming back means the end or a failure,
    // so a clipboard that is not open gives an empty list.
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
        out.push_back(format);
    }
    return out;
}

std::optional<Bytes> Win32Clipboard::read(UINT format) {
    if (is_other_handle(format)) return std::nullopt;
    // The handle still belongs to the clipboard, so it is copied from and not freed.
    const HANDLE data = GetClipboardData(format);
    if (data == nullptr) return std::nullopt;
    if (is_enhanced_metafile(format)) {
        const auto metafile = static_cast<HENHMETAFILE>(data);
        const UINT size = GetEnhMetaFileBits(metafile, 0, nullptr);
        Bytes out(size);
        if (size == 0 || GetEnhMetaFileBits(metafile, size, out.data()) != size) return std::nullopt;
        return out;
    }
    // This can be more than the owner asked for when allocating, so the copy may end in extra
    // bytes.
    const SIZE_T size = GlobalSize(data);
    const GlobalLockGuard lock(data);
    if (lock.data() == nullptr) return std::nullopt;
    const auto* begin = static_cast<const unsigned char*>(lock.data());
    return Bytes(begin, begin + size);
}

bool Win32Clipboard::empty() {
    return EmptyClipboard() != FALSE;
}

bool Win32Clipboard::write(UINT format, const Bytes& bytes) {
    if (is_enhanced_metafile(format)) {
        const HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
        if (metafile == nullptr) return false;
        // On success the system owns the metafile; after a failure it is still ours to delete.
        if (SetClipboardData(format, metafile) != nullptr) return true;
        DeleteEnhMetaFile(metafile);
        return false;
    }
    // At least one byte, because a movable block of size 0 is created discarded and cannot be
    // locked.
    UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE, std::max<SIZE_T>(bytes.size(), 1)));
    if (!memory) return false;
    {
        // The inner scope unlocks the memory before its handle goes to the clipboard.
        const GlobalLockGuard lock(memory.get());
        if (lock.data() == nullptr) return false;
        if (!bytes.empty()) std::memcpy(lock.data(), bytes.data(), bytes.size());
    }
    if (SetClipboardData(format, memory.get()) == nullptr) return false;
    // The clipboard owns the memory now.
    (void)memory.release();
    return true;
}

bool Win32Clipboard::offer(UINT format) {
    // Offering passes a null handle, so null comes back on success too and only the error code
    // tells them apart. It is cleared first so that an older error is not taken for this call's.
    SetLastError(ERROR_SUCCESS);
    return SetClipboardData(format, nullptr) != nullptr || GetLastError() == ERROR_SUCCESS;
}

UINT Win32Clipboard::format_id(const wchar_t* name) {
    // The same name gives the same number in every program of the session.
    return RegisterClipboardFormatW(name);
}

bool Win32Clipboard::owned() {
    return window_ && GetClipboardOwner() == window_.get();
}

}  // namespace brevix::win32
