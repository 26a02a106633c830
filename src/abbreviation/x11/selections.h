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

    static std::unique_ptr<Selections> open(const std::string& display_name, std::string& error);
    ~Selections();

    Selections(const Selections&) = delete;
    Selections& operator=(const Selections&) = delete;

    // Keeps what both selections hold now, then owns both with `text`, offered as text only. Returns
    // once the server has made Brevix their owner. On failure nothing of the user's has changed and
    // `problem` says why.
    bool lend(const std::u32string& text, std::string& problem);
    // Serves the lent text until a program has fetched it, then gives the user's contents back;
    // false when nobody asked before `timeout` (the contents are given back then too).
    bool wait_and_give_back(std::chrono::milliseconds timeout);

    enum class Fetch {
        kFetched,
        kNotAsked,
        // A program asked for a format the lent text does not have: it chose from a list of formats
        // it had read from the clipboard's previous owner (LibreOffice keeps that list for up to two
        // seconds).
        kOtherFormat,
    };
    // Forgets what was fetched so far: called right before the paste key, so that a program that
    // reads a new clipboard before the key (clipboard watchers) is not taken for the paste.
    void expect_fetch();
    // Serves the lent text until a program has fetched it (since expect_fetch()) or `timeout`
    // passes; the text stays lent.
    Fetch wait_for_fetch(std::chrono::milliseconds timeout);
    // Serves the lent text until a program asks which formats it has, or `timeout` passes; true when
    // a program fetched the text meanwhile after all.
    bool wait_for_formats_query(std::chrono::milliseconds timeout);
    // Gives the user's contents back after wait_for_fetch().
    void give_back_now();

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

    explicit Selections(DisplayHandle display);
    void run();
    void post(std::function<void()> task);
    template <typename Result>
    Result call(std::function<Result()> task);

    bool do_lend(const std::u32string& text, std::string& problem);
    Fetch do_wait_for_fetch(std::chrono::milliseconds timeout);
    // Handles events until `done` holds or `deadline` passes.
    void serve_until(const std::function<bool()>& done, Clock::time_point deadline);
    void give_back();
    void hand_over();
    std::optional<Kept> keep(int index, std::string& problem);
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
    std::optional<XErrorTrap> connection_trap_;
    Window window_ = None;
    Atom selection_atoms_[2] = {};
    Atom targets_ = None, multiple_ = None, timestamp_ = None, incr_ = None, utf8_ = None, text_ = None,
         plain_utf8_ = None, password_hint_ = None, property_ = None, time_property_ = None,
         chromium_property_ = None;
    std::size_t max_chunk_ = 0;

    // Selection thread only.
    Held held_[2];
    std::optional<Kept> kept_[2];
    bool lending_ = false;
    bool fetched_ = false;
    bool reads_twice_ = false;  // the program that fetched is Chromium, which reads again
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
