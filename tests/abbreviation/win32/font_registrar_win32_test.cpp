/*
 * Tests the real font registrar against Windows. Fonts are added from disk and then looked up
 * through GDI by family name, including one under a path with non-ASCII characters, and bad paths
 * must give 0. For the broadcast, HungWindow runs a window on a second thread that blocks inside
 * its handler, which shows that announcing a font change does not wait for an answer.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>

#include "app/font_registrar.h"

namespace brevix {
namespace {

bool family_is_installed(const wchar_t* family) {
    HDC dc = GetDC(nullptr);
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    // Copies at most 31 characters into the zeroed 32-character field, so the name always stays
    // terminated.
    std::wstring_view(family).copy(wanted.lfFaceName, LF_FACESIZE - 1);
    bool found = false;
    EnumFontFamiliesExW(
        dc, &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found_flag) -> int {
            *reinterpret_cast<bool*>(found_flag) = true;
            // Being called at all means that a matching font exists, so returning 0 stops after
            // the first. The flag travels as a pointer in the LPARAM because a callback without
            // captures cannot reach the local variable.
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

std::wstring wide(const std::string& utf8) {
    // UTF-16 never needs more units than UTF-8 needs bytes, so this is room enough; the resize
    // cuts it to the units written.
    std::wstring out(utf8.size(), L'\0');
    out.resize(static_cast<std::size_t>(MultiByteToWideChar(
        CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), static_cast<int>(out.size()))));
    return out;
}

TEST(FontRegistrarWin32, RegistersRealFontsPrivately) {
    auto registrar = make_font_registrar();
    EXPECT_GT(registrar->add_private_font(BREVIX_FONT_DIR "/Teko-Light.ttf"), 0);
    EXPECT_TRUE(family_is_installed(L"Teko Light"));
    EXPECT_GT(registrar->add_private_font(BREVIX_FONT_DIR "/Outfit-ExtraLight.ttf"), 0);
    EXPECT_TRUE(family_is_installed(L"Outfit ExtraLight"));
    registrar->announce_font_change();
}

TEST(FontRegistrarWin32, ReadsTheUtf8PathOfAFolderWithAccents) {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    // The escapes are the UTF-8 bytes of two characters, two and three bytes long, which wide()
    // turns into one unit each.
    const std::string folder_utf8 = std::string() + "brevix-fonts-\xc3\xa9\xe2\x82\xac";
    const std::wstring folder = std::wstring(temp) + wide(folder_utf8);
    // The result is ignored: a folder left by an earlier run will do, and the copy below
    // overwrites an existing file.
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring copy = folder + L"\\Teko-Light.ttf";
    ASSERT_TRUE(CopyFileW(wide(BREVIX_FONT_DIR "/Teko-Light.ttf").c_str(), copy.c_str(), FALSE));

    // One UTF-16 unit takes at most three bytes in UTF-8. The folder name can be appended directly
    // because GetTempPathW ends its path with a backslash.
    char temp_utf8[MAX_PATH * 3];
    ASSERT_GT(WideCharToMultiByte(CP_UTF8, 0, temp, -1, temp_utf8, sizeof(temp_utf8), nullptr, nullptr), 0);
    EXPECT_GT(
        make_font_registrar()->add_private_font(std::string(temp_utf8) + folder_utf8 + "\\Teko-Light.ttf"),
        0);

    // The order matters: a font still registered can keep its file in use, and a folder can be
    // removed only once it is empty.
    RemoveFontResourceExW(copy.c_str(), FR_PRIVATE, nullptr);
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
}

TEST(FontRegistrarWin32, MissingOrInvalidPathGivesZero) {
    auto registrar = make_font_registrar();
    EXPECT_EQ(registrar->add_private_font(BREVIX_FONT_DIR "/No-Such-Font.ttf"), 0);
    // The bytes FF and FE never occur in valid UTF-8, so this path cannot be converted.
    EXPECT_EQ(registrar->add_private_font("C:\\fonts\\\xff\xfe.ttf"), 0);
    EXPECT_EQ(registrar->add_private_font(""), 0);
}

// A window on another thread that takes the broadcast and then stops answering until released.
class HungWindow final {
public:
    HungWindow() {
        thread_ = std::thread([this] { run(); });
        // Once ready_ is set, the window exists and thread_id_ has been written, so the test and
        // the destructor can rely on both.
        WaitForSingleObject(ready_, INFINITE);
    }
    ~HungWindow() {
        // Release comes first, since a handler blocked in proc() would keep the thread from
        // fetching WM_QUIT. The handles are closed only after the join because the thread uses
        // them until then.
        SetEvent(release_);
        PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        thread_.join();
        CloseHandle(ready_);
        CloseHandle(received_);
        CloseHandle(release_);
    }
    bool received(DWORD timeout_ms) const {
        return WaitForSingleObject(received_, timeout_ms) == WAIT_OBJECT_0;
    }

private:
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_FONTCHANGE) {
            auto* self = reinterpret_cast<HungWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            SetEvent(self->received_);
            // The limit of 30 seconds frees the thread even if release_ is never set.
            WaitForSingleObject(self->release_, 30000);
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }
    void run() {
        MSG msg;
        // Peeking makes Windows create this thread's message queue, which PostThreadMessageW in
        // the destructor needs.
        PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        thread_id_ = GetCurrentThreadId();
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = proc;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"BrevixHungWindow";
        RegisterClassW(&window_class);
        // Broadcasts go to top-level windows, visible or not, so this one has no parent and is
        // never shown.
        HWND window = CreateWindowExW(0, window_class.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10,
                                      nullptr, nullptr, window_class.hInstance, nullptr);
        // proc() finds its object through this pointer, so it has to be stored before ready_ lets
        // the test send the broadcast.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetEvent(ready_);
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        // A window can be destroyed only by the thread that created it, so this happens here and
        // not in the destructor.
        DestroyWindow(window);
    }

    // All three are manual-reset events that start unset. Once set they stay so, and it does not
    // matter whether the waiting side arrives before or after.
    HANDLE ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE received_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD thread_id_ = 0;
    std::thread thread_;
};

TEST(FontRegistrarWin32, BroadcastReachesWindowsAndDoesNotWaitForAHungOne) {
    HungWindow window;
    // The window is released only after the broadcast returns: a broadcast that waited for it would
    // never return, and the test would time out.
    make_font_registrar()->announce_font_change();
    // The broadcast may return before the other thread has recorded the message, so allow up to 5
    // seconds for it.
    EXPECT_TRUE(window.received(5000));
}

}  // namespace
}  // namespace brevix
