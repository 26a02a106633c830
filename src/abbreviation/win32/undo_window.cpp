/*
 * Keeps what taking an expansion out needs, from opening until the next key or a close, which also
 * overwrites the stored shortcut.
 */
#include "undo_window.h"

namespace brevix::win32 {

namespace {

std::size_t steps(std::u32string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the "\n" of a "\r\n" pair is counted, so "a\r\nb" is 3 steps.
        if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') continue;
        ++count;
    }
    return count;
}

}  // namespace

void wipe(std::u32string& text) {
    // Volatile keeps the compiler from dropping these writes as dead.
    volatile char32_t* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
    text.clear();
}

UndoWindow::~UndoWindow() {
    close();
}

void UndoWindow::open(std::u32string_view text, std::size_t caret_back, std::u32string_view typed) {
    close();
    const std::size_t all = steps(text);
    // The cap keeps the subtraction below from wrapping: 3 steps with caret_back 5 give 3 after
    // the caret and 0 before.
    undo_.after_caret = caret_back < all ? caret_back : all;
    undo_.before_caret = all - undo_.after_caret;
    undo_.typed_back.assign(typed.substr(0, typed.empty() ? 0 : typed.size() - 1));
    open_ = true;
}

std::optional<Undo> UndoWindow::next_key(bool plain_backspace) {
    if (!open_ || !plain_backspace) {
        close();
        return std::nullopt;
    }
    // Copied, not moved: a short string's characters would stay behind in the moved-from one.
    Undo taken = undo_;
    close();
    return taken;
}

void UndoWindow::close() {
    open_ = false;
    wipe(undo_.typed_back);
    undo_ = {};
}

}  // namespace brevix::win32
