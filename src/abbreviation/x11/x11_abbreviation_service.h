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
#include <vector>

#include "abbreviation/service_base.h"
#include "abbreviation/undo_chance.h"
#include "app_rules.h"
#include "deadlines.h"
#include "focused_window.h"
#include "input_event.h"
#include "keyboard_layout.h"
#include "paste_session.h"
#include "record_listener.h"
#include "selections.h"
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
    // A key event that reached Brevix's own keyboard grab.
    struct HeldBackKey {
        bool press = false;
        std::uint8_t keycode = 0;
    };
    // kRestored: the text did not arrive and the shortcut was typed back as it was.
    enum class Outcome { kDone, kStopped, kFailed, kRestored };

    // Connects and starts the worker, which types but does not watch yet. `for_watching`: called by
    // start, so a broken rules file is told (not for each insertion), and a server that lacks what
    // watching needs is named for that first.
    Result<> connect(const std::string& display_name, bool for_watching);
    // Starts watching the keyboard on a connected service.
    Result<> watch(const std::string& display_name);
    void close();
    // Runs `task` on the worker.
    void post(std::function<void()> task);
    void run_tasks();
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
    // Types the shortcut and its ending key back where a failed paste erased them.
    bool type_back(const Fire& fire, const FocusedWindow& target, KeyboardGrab& grab);
    // False for a fire whose registrations were removed since; insertions are always wanted.
    bool still_wanted(const Fire& fire) const;
    void perform(Fire fire);
    void perform_insertion(Insertion insertion);
    // Goes back `steps` characters to where the text's caret mark stood.
    void move_caret_back(std::size_t steps, const FocusedWindow& target, KeyboardGrab& grab);
    // Offers the chance to take `fire`'s text back, `caret_back` characters before its end.
    void offer_undo(const Fire& fire, std::size_t caret_back);
    // The user's Backspace came right after an expansion: takes the rest of it out, types the shortcut
    // back. False when taking back was switched off meanwhile: the Backspace is then only an edit.
    bool take_back(UndoChance::TakeBack back);
    Outcome paste(const Fire& fire, const AppRule& rule, const FocusedWindow& target, KeyboardGrab& grab);
    // The user typed on, clicked, pressed Escape or closed the window; or Brevix stops.
    bool user_moved_on(const FocusedWindow& target);
    // `focus_just_read`: the focus was read right before, so the first piece need not look again.
    Outcome type(const Fire& fire, const AppRule& rule, const FocusedWindow& target, bool focus_just_read,
                 KeyboardGrab& grab);
    // Lets go of Brevix's keyboard grab so that the keys sent by `send` reach the focused window,
    // then takes the keyboard again; other clients wait meanwhile. Fails when the server refused a
    // request; with `target`, nothing is sent when the focus is no longer there.
    template <typename Send>
    Result<Delivery> send_ungrabbed(KeyboardGrab& grab, Send send, const FocusedWindow* target = nullptr);
    // Lets go of the keyboard and sends on the keys typed meanwhile, `repeat_delay` apart where one
    // key follows itself.
    void release_keyboard_and_replay(KeyboardGrab& grab, std::chrono::milliseconds repeat_delay);
    // Escape, a click, the registrations removed (switching off), stopping or quitting.
    bool should_stop(const Fire& fire);
    // Reads what came on the control connection: keys that reached Brevix's grab, keymap changes.
    void drain_control_events();
    // drain_control_events(), then reads the keymap again if it changed. Never while Brevix holds the
    // server: that goes over another connection, which would wait for the end of the grab for ever.
    void read_control_events();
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
    std::unique_ptr<RecordListener> record_;
    // Outlives stop(): it may hold the user's clipboard contents, given back after a paste.
    std::unique_ptr<Selections> selections_;
    std::thread worker_;
    std::mutex tasks_mutex_;
    std::vector<std::function<void()>> tasks_;
    std::mutex undo_mutex_;
    bool undo_on_ = false;
    Report on_undone_;

    // Worker state.
    AppRules rules_;
    std::uint8_t sentinel_ = 0;
    std::optional<Clock::time_point> ignore_until_;
    std::bitset<256> pressed_;
    bool layout_stale_ = false;
    // The top-level window the focus was last seen landing in (None: not known), and whether it left
    // since, to land where RECORD has not said yet.
    Window focus_top_ = None;
    bool focus_left_ = false;
    std::vector<HeldBackKey> held_back_;
    // What each keycode meant on the user's keyboard when the insertion began.
    std::vector<xkb_keysym_t> user_keysyms_ = std::vector<xkb_keysym_t>(256, XKB_KEY_NoSymbol);
    // Presses sent on after an insertion that RECORD has not shown yet: they are already on their way,
    // so a shortcut among them that is followed by more of them cannot be erased where it stands.
    std::size_t replayed_presses_ = 0;
    // Another client holds the keyboard: what is typed goes there, not into the focused program.
    bool grabbed_elsewhere_ = false;
    // The focused program's ending keys, looked up once a focus.
    std::optional<EndingKeySet> program_ends_;
    bool escape_pressed_ = false;
    bool told_clipboard_ = false;
    UndoChance undo_;
};

}  // namespace brevix::x11
