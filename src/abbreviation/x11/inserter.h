#pragma once
#include <X11/Xlib.h>
#include <xkbcommon/xkbcommon.h>

#include <atomic>
#include <bitset>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "abbreviation/matcher.h"
#include "abbreviation/undo_chance.h"
#include "app_rules.h"
#include "control_events.h"
#include "deadlines.h"
#include "focused_window.h"
#include "input_event.h"
#include "paste_session.h"
#include "selections.h"
#include "text_injector.h"
#include "x_grabs.h"

namespace brevix::x11 {

// Puts texts into the focused program for the service's worker, while the worker holds the keyboard:
// typed or pasted as the program's rule says, the shortcut erased first, and the keys the user typed
// meanwhile sent on after. What the typed word becomes afterwards is the service's to decide.
class Inserter final {
public:
    using Report = std::function<void(const std::string&)>;
    // kRestored: the text did not arrive and the shortcut was typed back as it was.
    enum class Outcome { kDone, kStopped, kFailed, kRestored };
    struct Inserted {
        Outcome outcome = Outcome::kStopped;
        // How far the caret goes back from the text's end to where its caret mark stood.
        std::size_t caret_back = 0;
    };
    // What was sent on after an insertion.
    struct Replayed {
        // The keys that were down when the keyboard was let go.
        std::bitset<256> down;
        std::size_t presses = 0;
    };

    // `stopping`: Brevix stops, and what is still to be typed is left. `clicks`: the observed events,
    // where a click means the caret may have moved. `clipboard_told`: whether the user heard that the
    // clipboard cannot be lent; it outlives the connection, so that they hear it once.
    Inserter(Display* control, TextInjector& injector, Selections& selections, const Deadlines& deadlines,
             ControlEvents& events, InputEventQueue& clicks, const std::atomic<bool>& stopping,
             bool& clipboard_told, Report report);

    // Erases `fire`'s shortcut and puts its text, with its marks placed, into `target`. `still_wanted`
    // turns false when the text is no longer to go in (its registrations were removed).
    Inserted insert(Fire& fire, const AppRule& rule, const FocusedWindow& target, KeyboardGrab& grab,
                    const std::function<bool()>& still_wanted);
    // Goes back `steps` characters to where the text's caret mark stood.
    void move_caret_back(std::size_t steps, const FocusedWindow& target, KeyboardGrab& grab);
    // Takes the rest of an expansion out and types the shortcut back; false when that failed.
    bool take_back(const UndoChance::TakeBack& back, const AppRule& rule, KeyboardGrab& grab);
    // Lets go of the keyboard and sends on the keys typed meanwhile, `repeat_delay` apart where one
    // key follows itself. Where a press of a key in `word_ends` (keys that may end a shortcut) is
    // among them, only the keys up to it (and the releases right after it) go, so that the word may
    // expand against what stands before the caret; the rest, and whatever is typed until that key has
    // been seen, wait in `rest`, a grab taken anew (let go here first, as a grab of a word sent before).
    // The keys came from the user's keyboard and go out through XTEST's: each goes as the key that
    // means there what it meant in `user_keysyms` (by keycode, the user's keymap as the text began).
    Replayed release_keyboard_and_replay(KeyboardGrab& grab, std::chrono::milliseconds repeat_delay,
                                         const std::vector<xkb_keysym_t>& user_keysyms,
                                         const std::bitset<256>& word_ends,
                                         std::unique_ptr<KeyboardGrab>& rest);

private:
    Outcome paste(const Fire& fire, const AppRule& rule, const FocusedWindow& target, KeyboardGrab& grab,
                  const std::function<bool()>& still_wanted);
    // `focus_just_read`: the focus was read right before, so the first piece need not look again.
    Outcome type(const Fire& fire, const AppRule& rule, const FocusedWindow& target, bool focus_just_read,
                 KeyboardGrab& grab, const std::function<bool()>& still_wanted);
    // Types the shortcut and its ending key back where a failed paste erased them.
    bool type_back(const Fire& fire, const FocusedWindow& target, KeyboardGrab& grab);
    // The user typed on, clicked, pressed Escape or closed the window; or Brevix stops.
    bool user_moved_on(const FocusedWindow& target);
    // Escape, a click, the text no longer wanted (switching off), stopping or quitting.
    bool should_stop(const std::function<bool()>& still_wanted);
    // Lets go of Brevix's keyboard grab so that the keys sent by `send` reach the focused window,
    // then takes the keyboard again; other clients wait meanwhile. Fails when the server refused a
    // request; with `target`, nothing is sent when the focus is no longer there.
    template <typename Send>
    Result<Delivery> send_ungrabbed(KeyboardGrab& grab, Send send, const FocusedWindow* target = nullptr);

    Display* control_;
    TextInjector& injector_;
    Selections& selections_;
    const Deadlines& deadlines_;
    ControlEvents& events_;
    InputEventQueue& clicks_;
    const std::atomic<bool>& stopping_;
    bool& clipboard_told_;
    Report report_;
};

}  // namespace brevix::x11
