#pragma once
#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "clipboard.h"

namespace brevix::win32 {

// Lends the clipboard to one paste: keeps every format the user had, offers the expansion with the
// marks that keep it out of clipboard history and clipboard managers, and notices when a program
// reads it, then puts the user's formats back byte for byte.
class ClipboardLoan final {
public:
    using Wait = ClipboardWait;

    ClipboardLoan(Clipboard& clipboard, Wait wait);

    // Saves what is on the clipboard and puts `text` there in its place, offered on request.
    // Fails, changing nothing, when the clipboard stays held by another program.
    Result<> lend(std::u32string_view text);
    // From here on a request for the text counts as the paste having been read.
    void expect_read() { expecting_ = true; }
    // Answers a program's request for a format that was offered.
    void render(UINT format);
    bool was_read() const { return read_; }
    bool lent() const { return lent_; }
    // Puts the user's formats back, unless something else was copied meanwhile.
    Result<> give_back();

    // The text as CF_UNICODETEXT holds it: UTF-16, lines ended by CR LF, a terminating zero.
    static Bytes unicode_text(std::u32string_view text);

private:
    void write_marks();

    Clipboard& clipboard_;
    Wait wait_;
    std::vector<std::pair<UINT, Bytes>> saved_;
    Bytes text_;
    bool lent_ = false;
    bool expecting_ = false;
    bool read_ = false;
};

}  // namespace brevix::win32
