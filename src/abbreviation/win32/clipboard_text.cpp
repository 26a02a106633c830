/*
 * Decodes the clipboard's UTF-16 text into code points, holding the clipboard open until the
 * function returns.
 */
#include "clipboard_text.h"

#include <optional>

namespace brevix::win32 {

std::u32string read_clipboard_text(Clipboard& clipboard, const ClipboardWait& wait) {
    std::optional<OpenClipboardGuard> open;
    if (!open_retrying(clipboard, open, wait)) return {};
    const std::optional<Bytes> bytes = clipboard.read(CF_UNICODETEXT);
    if (!bytes) return {};
    std::u32string out;
    // An odd last byte is ignored: 7 bytes give 3 units, which keeps unit_at within the buffer.
    const std::size_t units = bytes->size() / 2;
    const auto unit_at = [&](std::size_t i) {
        return static_cast<char16_t>((*bytes)[2 * i] | ((*bytes)[2 * i + 1] << 8));
    };
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t unit = unit_at(i);
        // The memory block can be larger than the text, so what follows the zero is not text.
        if (unit == 0) break;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units && unit_at(i + 1) >= 0xDC00 &&
            unit_at(i + 1) <= 0xDFFF) {
            // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            out.push_back(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                          (unit_at(i + 1) - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // A lone half of a pair cannot be typed or pasted as it is.
            out.push_back(U'\uFFFD');
        } else {
            out.push_back(unit);
        }
    }
    return out;
}

}  // namespace brevix::win32
