#pragma once
#include <X11/Xlib.h>

#include <atomic>
#include <bitset>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "abbreviation/service_base.h"
#include "abbreviation/undo_chance.h"
#include "app_rules.h"
#include "control_events.h"
#include "deadlines.h"
#include "focused_window.h"
#include "input_event.h"
#include "inserter.h"
#include "keyboard_layout.h"
#include "record_listener.h"
#include "selections.h"
#include "task_queue.h"
#include "text_injector.h"
#include "x_error_trap.h"
#include "x_grabs.h"
#include "x_handles.h"
#include "xtest_keyboard.h"

namespace brevix::x11 {

// The service on an X server with the RECORD and XTEST extensions. A worker thread reads the observed
// events, feeds the matcher and performs the replacements as soon as the ending key goes down; it is
// also the thread that reports them. While it inserts a text it holds the keyboard, and the keys
// typed meanwhile are sent on after the text. Insertions need no watching: the first one connects
// and starts the worker, which watches the keyboard only once started.
class X11AbbreviationService final : public ServiceBase {
public:
    X11AbbreviationService() = default;
    ~X11AbbreviationService() override;

    Result<> start() override;
    void stop() override;
    void set_app_rules_file(const std::string& path) override;
    Result<> insert(Insertion insertion) override;
    void set_undo(bool on, Report on_undone) override;

private:
    using Clock = std::chrono::steady_clock;
    using Outcome = Inserter::Outcome;

    // Connects and starts the worker, which types but does not watch yet. `for_watching`: called by
    // start, so a broken rules file is told (not for each insertion), and a server that lacks what
    // watching needs is named for that first.
    Result<> connect(const std::string& display_name, bool for_watching);
    // Starts watching the keyboard on a connected service.
    Result<> watch(const std::string& display_name);
    void close();
    // Worker: what is known of the keyboard and the focus when watching begins.
    void begin_watching();
    void take_rules(LoadedAppRules rules, bool report_broken);
    void run();
    void handle(const InputEvent& event);
    void handle_key_press(const InputEvent& event);
    void handle_focus_in(const InputEvent& event);
    // Forgets the half-typed word.
    void start_new_word();
    // The keys that end a shortcut in the focused program, by its rule.
    EndingKeySet program_ending_keys();
    // False for a fire whose registrations were removed since; insertions are always wanted.
    bool still_wanted(const Fire& fire) const;
    void perform(Fire fire);
    void perform_insertion(Insertion insertion);
    // Offers the chance to take `fire`'s text back, `caret_back` characters before its end.
    void offer_undo(const Fire& fire, std::size_t caret_back);
    // The user's Backspace came right after an expansion: takes the rest of it out, types the shortcut
    // back. False when taking back was switched off meanwhile: the Backspace is then only an edit.
    bool take_back(UndoChance::TakeBack back);
    // Sends on the keys typed meanwhile, and ignores what is observed until Brevix's own burst ends.
    // Where a key that may end a shortcut is among them, the keys after it, and those typed until it
    // is seen, wait, the keyboard held, for continue_replay().
    void finish_insertion(KeyboardGrab& grab, std::chrono::milliseconds repeat_delay);
    // Sends on the keys still held once the word sent last was seen (or took too long).
    void continue_replay();
    // Before Brevix types: what the user's keys mean, for the keys held meanwhile.
    void read_user_keyboard();
    // Before Brevix types: the XTEST keyboard takes the keymap the user types with, where that one
    // has the keys an insertion needs (a keymap made for one tool's text may not).
    void follow_user_keymap();

    Deadlines deadlines_;
    std::mutex start_mutex_;
    bool running_ = false;
    std::string rules_file_;
    std::atomic<bool> stopping_ = false;
    InputEventQueue queue_;
    DisplayHandle control_;
    std::optional<XErrorTrap> control_trap_;
    int xkb_event_base_ = 0;
    // The core keyboard's keymap, which reads what the user types, and the XTEST device's, which
    // what Brevix sends through XTEST is read with.
    std::unique_ptr<KeyboardLayout> layout_;
    std::unique_ptr<KeyboardLayout> typing_layout_;
    std::optional<std::int32_t> xtest_device_;
    std::unique_ptr<TextInjector> injector_;
    std::unique_ptr<ControlEvents> control_events_;
    std::unique_ptr<Inserter> inserter_;
    std::unique_ptr<RecordListener> record_;
    // Outlives stop(): it may hold the user's clipboard contents, given back after a paste.
    std::unique_ptr<Selections> selections_;
    std::thread worker_;
    // What other threads ask of the worker: insertions, and the rules when watching begins.
    TaskQueue tasks_{[this] { queue_.wake(); }};
    std::mutex undo_mutex_;
    bool undo_on_ = false;
    Report on_undone_;

    // Worker state.
    AppRules rules_;
    std::uint8_t sentinel_ = 0;
    std::optional<Clock::time_point> ignore_until_;
    std::bitset<256> pressed_;
    // The top-level window the focus was last seen landing in (None: not known), and whether it left
    // since, to land where RECORD has not said yet.
    Window focus_top_ = None;
    bool focus_left_ = false;
    // What each keycode meant on the user's keyboard when the insertion began.
    std::vector<xkb_keysym_t> user_keysyms_ = std::vector<xkb_keysym_t>(256, XKB_KEY_NoSymbol);
    // Its keys that may end a shortcut in the focused program, at one of their levels.
    std::bitset<256> user_word_ends_;
    // Presses sent on after an insertion that RECORD has not shown yet: they are already on their way,
    // so a shortcut among them that is followed by more of them cannot be erased where it stands.
    std::size_t replayed_presses_ = 0;
    // While held keys go out word by word: the grab that holds the rest, when to send them anyway, the
    // repeat delay they go with, and a count of the words sent, to tell a word just sent from the last.
    std::unique_ptr<KeyboardGrab> replay_grab_;
    Clock::time_point replay_deadline_{};
    std::chrono::milliseconds replay_repeat_delay_{0};
    std::uint64_t replay_round_ = 0;
    // Another client holds the keyboard: what is typed goes there, not into the focused program.
    bool grabbed_elsewhere_ = false;
    // The focused program's ending keys, looked up once a focus.
    std::optional<EndingKeySet> program_ends_;
    bool told_clipboard_ = false;
    UndoChance undo_;
};

}  // namespace brevix::x11
