#pragma once
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hook_procs.h"
#include "insert_choice.h"
#include "key_event.h"

namespace brevix::win32 {

class ClipboardLoan;

// The keyboard focus of the thread that owns `foreground`.
HWND focus_of(HWND foreground);

// The window that was typed into when a shortcut ended.
struct InsertTarget {
    HWND foreground = nullptr;
    HWND focus = nullptr;
    // Its executable's file name, as program_file_name gives it.
    std::wstring program;

    static InsertTarget focused();
    // For messages: the file name, or "this program".
    std::string name() const;
};

// Puts one replacement into the focused program, on the service's reader thread: typed in pieces
// that can be stopped, or pasted through the lent clipboard. Meanwhile the hook holds the user's
// keys; they are sent after the text, in order.
class Inserter final {
public:
    // Types (part of) a replacement; false when Windows inserted fewer events than asked.
    using Typist = std::function<bool(std::size_t erase, std::u32string_view text,
                                      const std::vector<WORD>& held_modifiers)>;
    using Report = std::function<void(const std::string& description)>;
    // How many of the held keys go up to and with the first that ends a word, 0 when none does.
    using WordEnd = std::function<std::size_t(const std::vector<KeyEvent>& held)>;
    enum class Outcome { kDone, kStopped, kFailed };

    struct Job {
        std::size_t erase = 0;
        // Characters after the caret taken out with Delete before the erasing.
        std::size_t erase_after = 0;
        std::u32string_view text;
        // Left presses once the text is in, to leave the caret inside it.
        std::size_t caret_back = 0;
        bool paste = false;
        PasteKey paste_key = PasteKey::kCtrlV;
        std::vector<WORD> held_modifiers;
        // False once the registrations it came from were removed: the rest is not typed.
        std::function<bool()> still_wanted;
        // Once the whole text is in, before the keys the user typed meanwhile go out after it.
        std::function<void()> on_in;
    };

    // `on_click` runs for each click seen while a text goes in; `word_end` cuts the held keys into
    // words by the keys that end a shortcut; `stopping` is set by whoever switches the service off.
    Inserter(Typist typist, Report report, std::function<void()> on_click, WordEnd word_end,
             const std::atomic<bool>& stopping);

    // The clipboard of the calling thread, or none: then every text is typed.
    void set_loan(ClipboardLoan* loan) { loan_ = loan; }
    // A new reader thread: nothing quit yet, nothing told yet.
    void restart();
    Outcome insert(const Job& job, const InsertTarget& target);

    // Reads the messages that matter while a text goes in, waiting up to `wait` for one.
    void pump(std::chrono::milliseconds wait);
    // A key the hook held just as an insertion ended: sent on at once, unless held keys wait for a
    // word sent before them to be read; then it waits behind them.
    void pass_on(const KeyEvent& event);
    // The same for a mouse button.
    void pass_on(const ClickEvent& click);
    // Lets the hook pass the user's keys again and sends those it held, in order. Where a word ends
    // among them, only the keys up to its ending key go: the hook holds on to what comes after (held
    // now or typed meanwhile), and the reader calls release() again once it has read that key (and
    // perhaps expanded the word), so that every shortcut among them expands against what really
    // stands before the caret.
    void release();
    // Sends whatever is still held, all of it, and lets the hook pass keys: the reader is ending.
    void release_all();
    // Keys up to a word's end were sent on, and the rest wait for the reader to read it.
    bool awaits_word() const { return word_sent_; }
    // The reader's message that keys held after a word waited long enough: release() then.
    bool is_word_timer(const MSG& msg) const;
    // WM_QUIT was seen while a text went in; it is left in the queue.
    bool quitting() const { return quitting_; }

private:
    Outcome type(const Job& job, const InsertTarget& target);
    Outcome paste(const Job& job, const InsertTarget& target);
    void take_held(const KeyEvent& event);
    void take_held(const ClickEvent& click);
    // True when keys are left after a word's ending key, to go once the reader has read it.
    bool replay_held();
    void stop_word_timer();
    bool should_stop(const Job& job, const InsertTarget& target) const;
    // Waits between two typed pieces, looking for a reason to stop: false when there is one.
    bool paced_or_stopped(const Job& job, const InsertTarget& target);
    bool user_moved_on(const InsertTarget& target) const;

    Typist typist_;
    Report report_;
    std::function<void()> on_click_;
    WordEnd word_end_;
    const std::atomic<bool>& stopping_;
    ClipboardLoan* loan_ = nullptr;
    bool told_clipboard_ = false;
    std::vector<KeyEvent> held_;
    // Keys up to a word's end were sent on and the rest wait for the reader to read it.
    bool word_sent_ = false;
    UINT_PTR word_timer_ = 0;
    std::vector<ClickEvent> held_clicks_;
    bool escape_ = false;
    bool clicked_ = false;
    bool typed_on_ = false;
    bool quitting_ = false;
};

}  // namespace brevix::win32
