#pragma once
#include <X11/Xlib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"
#include "deadlines.h"
#include "paste_session.h"
#include "x_error_trap.h"
#include "x_handles.h"

namespace brevix::x11 {

// The CLIPBOARD and PRIMARY selections, lent to an expansion for the moment of a paste. The user's
// contents, in every format their owner offers, are kept and given back afterwards; Brevix then owns
// them and serves them until another program takes the selection. Its own connection and thread
// serve requests at any time, also while the keyboard is not watched.
class Selections final {
public:
    using Clock = std::chrono::steady_clock;

    static Result<std::unique_ptr<Selections>> open(const std::string& display_name,
                                                    const Deadlines& deadlines = {});
    ~Selections();

    Selections(const Selections&) = delete;
    Selections& operator=(const Selections&) = delete;

    // Keeps what both selections hold now, then owns both with `text`, offered as text only. Returns
    // once the server has made Brevix their owner. On failure nothing of the user's has changed.
    Result<> lend(const std::u32string& text);
    // Forgets what was fetched so far: called right before the paste key, so that a program that
    // reads a new clipboard before the key (clipboard watchers) is not taken for the paste.
    void expect_fetch();
    // Forgets whether a program asked which formats the selections have.
    void expect_formats_query();
    // Serves the lent text until `until` or what `what` names comes, and says what was seen; the text
    // stays lent.
    Served serve(Clock::time_point until, ServeUntil what);
    // Gives the user's contents back after a lend().
    void give_back();
    // The text the clipboard (CLIPBOARD) holds now, asked of its owner for at most `wait`; empty when
    // it holds no text or its owner does not answer. Nothing of the clipboard changes.
    std::u32string clipboard_text(Clock::duration wait);

private:
    struct Item {
        Atom target = None;
        Atom type = None;
        int format = 8;
        // As Xlib hands it over: for format 32 one long per item.
        std::vector<unsigned char> bytes;
    };
    struct Held {
        bool ours = false;
        Time since = CurrentTime;
        std::vector<Item> items;
    };
    struct Kept {
        bool had_owner = false;
        std::vector<Item> items;
    };
    struct Transfer {
        Window requestor = None;
        Atom property = None;
        Item item;
        std::size_t offset = 0;
        Clock::time_point deadline;
    };

    Selections(DisplayHandle display, const Deadlines& deadlines);
    void run();
    void post(std::function<void()> task);
    template <typename T>
    T call(std::function<T()> task);

    Result<> do_lend(const std::u32string& text);
    // Handles events until `done` holds or `deadline` passes.
    void serve_until(const std::function<bool()>& done, Clock::time_point deadline);
    void do_give_back();
    std::u32string do_clipboard_text(Clock::time_point deadline);
    // The text of `item` by its type; nothing for a type that is not text.
    std::optional<std::u32string> text_of(const Item& item) const;
    void hand_over();
    Result<Kept> keep(int index);
    std::optional<Item> convert(Atom selection, Atom target, Clock::time_point deadline);
    bool read_property(Atom property, Item& item, Clock::time_point deadline);
    Time server_time();
    // Handles events until `done` holds or `deadline` passes; false on the deadline.
    bool pump(const std::function<bool(const XEvent&)>& done, Clock::time_point deadline);
    void handle(const XEvent& event);
    void serve(const XSelectionRequestEvent& request);
    bool write_item(Window requestor, Atom property, const Item& item);
    void continue_transfer(const XPropertyEvent& event);
    int index_of(Atom selection) const;
    void wait_readable(Clock::time_point deadline);

    DisplayHandle display_;
    Deadlines deadlines_;
    std::optional<XErrorTrap> connection_trap_;
    Window window_ = None;
    Atom selection_atoms_[2] = {};
    Atom targets_ = None, multiple_ = None, timestamp_ = None, incr_ = None, utf8_ = None, text_ = None,
         plain_utf8_ = None, password_hint_ = None, property_ = None, time_property_ = None;
    std::size_t max_chunk_ = 0;

    // Selection thread only.
    Held held_[2];
    std::optional<Kept> kept_[2];
    bool lending_ = false;
    bool fetched_ = false;
    bool other_format_asked_ = false;
    bool formats_asked_ = false;
    Clock::time_point last_request_{};
    std::vector<Transfer> transfers_;

    int wake_fd_ = -1;
    std::mutex tasks_mutex_;
    std::deque<std::function<void()>> tasks_;
    bool quitting_ = false;
    std::thread thread_;
};

}  // namespace brevix::x11
