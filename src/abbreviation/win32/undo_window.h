#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brevix::win32 {

// What taking an expansion out again does: Delete `after_caret` times, Backspace `before_caret` times,
// then type `typed_back`.
struct Undo {
    std::size_t before_caret = 0;
    std::size_t after_caret = 0;
    std::u32string typed_back;
};

// The chance to take the last expansion out again: it opens once its text is in and lasts until the
// next key, click or change of focus. No Windows in here, so that it can be tested on its own.
// The shortcut as the user typed it is kept only while the chance lasts, and overwritten after.
class UndoWindow final {
public:
    UndoWindow() = default;
    UndoWindow(const UndoWindow&) = delete;
    UndoWindow& operator=(const UndoWindow&) = delete;
    ~UndoWindow();

    // `text` is what went in, marks resolved, with the caret left `caret_back` characters before its
    // end; `typed` is what it replaced: the shortcut as typed and its ending key, which is not typed
    // back. A line break ("\n" or "\r\n") is one character, as Backspace and Delete take it.
    void open(std::u32string_view text, std::size_t caret_back, std::u32string_view typed);
    // The next key press: a plain Backspace takes the chance, any other key ends it.
    std::optional<Undo> next_key(bool plain_backspace);
    void close();
    bool is_open() const { return open_; }

private:
    bool open_ = false;
    Undo undo_;
};

// Overwrites a string's characters before it is let go, for text the user typed.
void wipe(std::u32string& text);

}  // namespace brevix::win32
