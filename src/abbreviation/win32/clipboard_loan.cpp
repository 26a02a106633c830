/*
 * Puts a text on the clipboard for one paste and restores the earlier contents afterwards. lend
 * copies the readable formats into saved_, empties the clipboard and offers the text; expect_read
 * then arms the detection, render supplies the bytes on request, and give_back writes saved_ back.
 * render and give_back do nothing unless lend got past emptying the clipboard. Between lend and
 * give_back the clipboard is closed, since the pasting program has to open it itself.
 */
#include "clipboard_loan.h"

#include <cstring>

namespace brevix::win32 {

namespace {

constexpr wchar_t kExcludeFromMonitors[] = L"ExcludeClipboardContentFromMonitorProcessing";
constexpr wchar_t kInHistory[] = L"CanIncludeInClipboardHistory";
constexpr wchar_t kToCloud[] = L"CanUploadToCloudClipboard";

Bytes dword_bytes(DWORD value) {
    Bytes out(sizeof(value));
    std::memcpy(out.data(), &value, sizeof(value));
    return out;
}

// Low byte first, as Windows stores UTF-16: 0x20AC becomes AC 20.
void append_unit(Bytes& out, char16_t unit) {
    out.push_back(static_cast<unsigned char>(unit & 0xFF));
    out.push_back(static_cast<unsigned char>(unit >> 8));
}

}  // namespace

ClipboardLoan::ClipboardLoan(Clipboard& clipboard, Wait wait)
    : clipboard_(clipboard), wait_(std::move(wait)) {}

Bytes ClipboardLoan::unicode_text(std::u32string_view text) {
    Bytes out;
    out.reserve(2 * text.size() + 4);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t ch = text[i];
        // A line feed that already follows a carriage return skips this branch and is copied alone
        // below, so an existing CR LF does not become CR CR LF.
        if (ch == U'\n' && (i == 0 || text[i - 1] != U'\r')) {
            append_unit(out, u'\r');
            append_unit(out, u'\n');
        } else if (ch >= 0x10000 && ch <= 0x10FFFF) {
            const char32_t v = ch - 0x10000;
            append_unit(out, static_cast<char16_t>(0xD800 + (v >> 10)));
            append_unit(out, static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else if (ch < 0x10000 && !(ch >= 0xD800 && ch <= 0xDFFF)) {
            // Lone surrogates and values above 0x10FFFF match no branch and are dropped, so the
            // result is valid UTF-16.
            append_unit(out, static_cast<char16_t>(ch));
        }
    }
    append_unit(out, 0);
    return out;
}

Result<> ClipboardLoan::lend(std::u32string_view text) {
    saved_.clear();
    lent_ = expecting_ = read_ = false;
    std::optional<OpenClipboardGuard> open;
    if (!open_retrying(clipboard_, open, wait_)) return fail("Another program keeps the clipboard open.");
    // Formats kept only as handles of other kinds (bitmaps, palettes, metafiles) are left out:
    // Windows makes the common ones again from the memory formats (CF_BITMAP from CF_DIB).
    for (UINT format : clipboard_.formats()) {
        if (auto bytes = clipboard_.read(format)) saved_.emplace_back(format, std::move(*bytes));
    }
    // Kept as a member because a request for it can come after lend has returned, when the
    // caller's `text` may be gone.
    text_ = unicode_text(text);
    if (!clipboard_.empty()) {
        // Whatever the empty call left, the user's formats go back on.
        for (const auto& [format, bytes] : saved_) clipboard_.write(format, bytes);
        saved_.clear();
        return fail("Windows did not let Brevix empty the clipboard.");
    }
    lent_ = true;
    // Only after the emptying, which would wipe the marks too.
    write_marks();
    if (!clipboard_.offer(CF_UNICODETEXT)) {
        // Without rendering on request, the text is put there at once; its read cannot be seen.
        clipboard_.write(CF_UNICODETEXT, text_);
    }
    return {};
}

void ClipboardLoan::write_marks() {
    if (const UINT id = clipboard_.format_id(kExcludeFromMonitors)) clipboard_.write(id, dword_bytes(0));
    if (const UINT id = clipboard_.format_id(kInHistory)) clipboard_.write(id, dword_bytes(0));
    if (const UINT id = clipboard_.format_id(kToCloud)) clipboard_.write(id, dword_bytes(0));
}

void ClipboardLoan::render(UINT format) {
    if (!lent_ || format != CF_UNICODETEXT) return;
    clipboard_.write(CF_UNICODETEXT, text_);
    // A request before expect_read, say from a clipboard viewer, still gets the text but does not
    // count as the paste.
    if (expecting_) read_ = true;
}

Result<> ClipboardLoan::give_back() {
    if (!lent_) return {};
    // Cleared before anything can fail, so a second call returns at once and never writes the old
    // formats over newer contents.
    lent_ = false;
    expecting_ = false;
    const auto saved = std::move(saved_);
    saved_.clear();
    // The user copied something while the paste waited: that is theirs now, and stays.
    if (!clipboard_.owned()) return {};
    std::optional<OpenClipboardGuard> open;
    if (!open_retrying(clipboard_, open, wait_)) {
        return fail("Brevix could not give the clipboard's contents back: another program keeps it open.");
    }
    if (!clipboard_.empty()) return fail("Brevix could not give the clipboard's contents back.");
    std::size_t failed = 0;
    for (const auto& [format, bytes] : saved) {
        // One refused format does not stop the others from going back; the user is told how many
        // failed.
        if (!clipboard_.write(format, bytes)) ++failed;
    }
    if (failed) {
        return fail("Brevix could not give back " + std::to_string(failed) +
                    " of the clipboard's formats after pasting.");
    }
    return {};
}

}  // namespace brevix::win32
