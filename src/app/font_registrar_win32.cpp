#include <windows.h>

#include <memory>
#include <string>

#include "font_registrar.h"

namespace brevix {

namespace {

// Longest time one window may take over the font-change broadcast before it is passed over.
constexpr UINT kBroadcastTimeoutMs = 200;

class Win32FontRegistrar final : public FontRegistrar {
public:
    int add_private_font(const std::string& utf8_path) override {
        const int size = static_cast<int>(utf8_path.size());
        const int length =
            MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8_path.data(), size, nullptr, 0);
        if (length <= 0) return 0;
        std::wstring path(static_cast<std::size_t>(length), L'\0');
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8_path.data(), size, path.data(), length);
        return AddFontResourceExW(path.c_str(), FR_PRIVATE, nullptr);
    }

    void announce_font_change() override {
        // SendMessageW would wait for every top-level window, a hung one included.
        SendMessageTimeoutW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, kBroadcastTimeoutMs,
                            nullptr);
    }
};

}  // namespace

std::unique_ptr<FontRegistrar> make_font_registrar() {
    return std::make_unique<Win32FontRegistrar>();
}

}  // namespace brevix
