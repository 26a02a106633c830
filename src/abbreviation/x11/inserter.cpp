#include "inserter.h"

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "abbreviation/placed_text.h"
#include "x11_paste_actions.h"
#include "x_error_trap.h"

namespace brevix::x11 {

namespace {

// Texts up to this length whose characters all have keys are typed; longer ones are pasted.
constexpr std::size_t kMostTyped = 100;
// A typed text is sent in pieces of this size, with a look for a reason to stop between them.
constexpr std::size_t kTypedChunk = 100;

}  // namespace

Inserter::Inserter(Display* control, TextInjector& injector, Selections& selections,
                   const Deadlines& deadlines, ControlEvents& events, InputEventQueue& clicks,
                   const std::atomic<bool>& stopping, bool& clipboard_told, Report report)
    : control_(control),
      injector_(injector),
      selections_(selections),
      deadlines_(deadlines),
      events_(events),
      clicks_(clicks),
      stopping_(stopping),
      clipboard_told_(clipboard_told),
      report_(std::move(report)) {}

Inserter::Inserted Inserter::insert(Fire& fire, const AppRule& rule, const FocusedWindow& target,
                                    KeyboardGrab& grab, const std::function<bool()>& still_wanted) {
    const InsertMethod method = rule.method.value_or(InsertMethod::kAuto);
    // The clipboard is read before a paste lends it.
    PlacedText placed =
        place_marks(fire.text, [&] { return selections_.clipboard_text(deadlines_.clipboard_mark); });
    fire.text = std::move(placed.text);
    bool typed = method == InsertMethod::kType;
    if (method == InsertMethod::kAuto) {
        // The ending key is the user's own and is typed again as it was.
        const std::size_t ending = fire.typed.empty() || fire.text.empty() ? 0 : 1;
        const std::u32string_view words(fire.text.data(), fire.text.size() - ending);
        injector_.read_keyboard();
        typed = fire.text.size() <= kMostTyped && words.find_first_of(U"\t\n") == std::u32string_view::npos &&
                injector_.on_keymap(fire.text);
    }
    const Outcome outcome = typed ? type(fire, rule, target, true, grab, still_wanted)
                                  : paste(fire, rule, target, grab, still_wanted);
    return {outcome, placed.caret_back};
}

template <typename Send>
Result<Delivery> Inserter::send_ungrabbed(KeyboardGrab& grab, Send send, const FocusedWindow* target) {
    XErrorTrap trap(control_);
    {
        // Other clients (another program typing, a test driver) wait while the keyboard is let go, so
        // their keys cannot land inside the text, nor can the focus move while it is sent.
        const ServerGrab server(control_);
        if (target && focused_window(control_).window != target->window) return Delivery::kFocusMoved;
        const bool held = grab.held();
        grab.let_go();
        send();
        if (held) grab.take_again();
    }
    if (trap.failed()) return fail(trap.description());
    return Delivery::kSent;
}

Inserter::Replayed Inserter::release_keyboard_and_replay(KeyboardGrab& grab,
                                                         std::chrono::milliseconds repeat_delay,
                                                         const std::vector<xkb_keysym_t>& user_keysyms,
                                                         const std::bitset<256>& word_ends,
                                                         std::unique_ptr<KeyboardGrab>& rest) {
    Replayed replayed;
    {
        const ServerGrab server(control_);
        // The sentinel goes to Brevix's own grab, so the program typed into never sees a key without a
        // symbol (web pages would see an "Unidentified" key after every expansion); RECORD still does.
        injector_.mark_end();
        if (grab.held()) {
            grab.let_go();
            // Every key that reached the grab is in by now.
            XSync(control_, False);
            events_.drain();
        }
        rest.reset();
        // The keys typed meanwhile, in their order. A press of a key that is still down would be
        // dropped by the server, so it is let go first.
        char keys[32] = {};
        XQueryKeymap(control_, keys);
        std::bitset<256> down;
        for (int keycode = 0; keycode < 256; ++keycode) {
            if (keys[keycode / 8] & (1 << (keycode % 8))) down.set(static_cast<std::size_t>(keycode));
        }
        replayed.down = down;
        std::uint8_t last_release = 0;
        auto send = [&](std::uint8_t keycode, bool press) {
            if (press) ++replayed.presses;
            XTestFakeKeyEvent(control_, keycode, press,
                              press ? press_delay(last_release, keycode, repeat_delay) : 0);
            last_release = press ? 0 : keycode;
        };
        const std::vector<HeldBackKey>& held = events_.held_back();
        if (!held.empty()) injector_.read_keyboard();
        auto send_held = [&](std::size_t count) {
            for (std::size_t i = 0; i < count; ++i) {
                const HeldBackKey& key = held[i];
                const KeyStroke stroke = injector_.replay_stroke(key.keycode, user_keysyms[key.keycode]);
                const std::uint8_t keycode = stroke.keycode;
                if (key.press && down.test(keycode)) send(keycode, false);
                if (!key.press && !down.test(keycode)) continue;
                std::vector<std::uint8_t> level_keys;
                for (int bit = 0; key.press && bit < 8; ++bit) {
                    const std::uint8_t modifier = injector_.modifier_key(bit);
                    if ((stroke.modifiers & (1u << bit)) && !down.test(modifier))
                        level_keys.push_back(modifier);
                }
                for (std::uint8_t modifier : level_keys) send(modifier, true);
                send(keycode, key.press);
                for (std::uint8_t modifier : level_keys) send(modifier, false);
                down.set(keycode, key.press);
            }
            events_.forget(count);
        };
        const auto word_end = std::find_if(held.begin(), held.end(), [&](const HeldBackKey& key) {
            return key.press && word_ends.test(key.keycode);
        });
        const bool word_ended = word_end != held.end();
        std::size_t until = held.size();
        if (word_ended) {
            // With the releases held after it: a key left down would drop the user's next press of it.
            until = static_cast<std::size_t>(word_end - held.begin()) + 1;
            while (until < held.size() && !held[until].press) ++until;
        }
        send_held(until);
        // Even with nothing held after it, a key typed now would land before that word's expansion
        // erases it: the keyboard stays held until the word's end has been seen.
        if (word_ended) {
            auto holder = std::make_unique<KeyboardGrab>(control_);
            if (holder->held()) {
                rest = std::move(holder);
            } else {
                // The keyboard cannot be held for the rest: it goes now, as it is.
                send_held(held.size());
            }
        }
    }
    XSync(control_, False);
    events_.read();
    return replayed;
}

bool Inserter::should_stop(const std::function<bool()>& still_wanted) {
    events_.read();
    return stopping_ || events_.escape_pressed() || clicks_.holds(InputEvent::Kind::kButtonPress) ||
           !still_wanted();
}

void Inserter::move_caret_back(std::size_t steps, const FocusedWindow& target, KeyboardGrab& grab) {
    bool moved = true;
    const Result<Delivery> sent = send_ungrabbed(
        grab,
        [&] {
            injector_.begin();
            moved = injector_.move_left(steps);
            injector_.end();
        },
        &target);
    if (!sent || !moved)
        report_("Brevix could not move the caret back into the text in " + target.program() + ".");
}

bool Inserter::take_back(const UndoChance::TakeBack& back, const AppRule& rule, KeyboardGrab& grab) {
    bool keys = true;
    // Where Backspaces must go apart, they go before the rest, as for an expansion.
    std::size_t backspaces = back.backspaces;
    if (const auto gap = rule.deadlines(deadlines_).backspace_gap; gap.count() > 0 && backspaces > 0) {
        const Result<Delivery> erased =
            erase_through([&](const std::function<void()>& send) { return send_ungrabbed(grab, send); },
                          control_, injector_, backspaces, gap);
        keys = erased.ok();
        backspaces = 0;
    }
    Result<std::size_t> missing = std::size_t{0};
    const Result<Delivery> sent = send_ungrabbed(grab, [&] {
        injector_.begin();
        keys = keys && (backspaces == 0 || injector_.erase(backspaces)) &&
               (back.deletes == 0 || injector_.erase_forward(back.deletes));
        if (keys) missing = injector_.type(back.type_back);
        injector_.end();
    });
    return sent && keys && missing && *missing == 0;
}

Inserter::Outcome Inserter::paste(const Fire& fire, const AppRule& rule, const FocusedWindow& target,
                                  KeyboardGrab& grab, const std::function<bool()>& still_wanted) {
    X11PasteActions actions(
        control_, selections_, injector_,
        [&](const std::function<void()>& keys) { return send_ungrabbed(grab, keys, &target); },
        [&] { return user_moved_on(target); }, fire.text, fire.erase,
        rule.paste_key.value_or(PasteKey::kCtrlV), rule.deadlines(deadlines_).backspace_gap);
    PasteSession session(rule.deadlines(deadlines_));
    switch (session.run(actions)) {
        case PasteSession::State::kNotLent:
            if (!clipboard_told_) {
                clipboard_told_ = true;
                report_(session.reason() + " Brevix types expansions instead of pasting them until it can.");
            }
            return type(fire, rule, target, false, grab, still_wanted);
        case PasteSession::State::kStopped:
            return Outcome::kStopped;
        case PasteSession::State::kDone:
            return Outcome::kDone;
        default:
            break;
    }
    switch (session.failure()) {
        case PasteSession::Failure::kRefused:
            report_("Brevix could not paste into " + target.program() + ": the X server refused (" +
                    session.reason() + ").");
            break;
        case PasteSession::Failure::kNoPasteKey:
            report_("Brevix could not paste into " + target.program() + ": no key pastes there.");
            break;
        default:
            report_("Brevix could not paste into " + target.program() + ".");
            break;
    }
    // A click may have moved the caret: what was erased is then not typed back somewhere else.
    if (session.erased() && !clicks_.holds(InputEvent::Kind::kButtonPress) && type_back(fire, target, grab))
        return Outcome::kRestored;
    return Outcome::kFailed;
}

bool Inserter::type_back(const Fire& fire, const FocusedWindow& target, KeyboardGrab& grab) {
    Result<std::size_t> typed = std::size_t{0};
    const Result<Delivery> sent = send_ungrabbed(
        grab,
        [&] {
            injector_.begin();
            typed = injector_.type(fire.typed);
            injector_.end();
        },
        &target);
    return sent && *sent == Delivery::kSent && typed && *typed == 0;
}

bool Inserter::user_moved_on(const FocusedWindow& target) {
    events_.read();
    if (stopping_ || events_.escape_pressed() || clicks_.holds(InputEvent::Kind::kButtonPress)) return true;
    if (events_.key_pressed()) return true;
    if (target.window == None) return false;
    XErrorTrap trap(control_);
    XWindowAttributes attributes;
    return !XGetWindowAttributes(control_, target.window, &attributes) || trap.failed();
}

Inserter::Outcome Inserter::type(const Fire& fire, const AppRule& rule, const FocusedWindow& target,
                                 bool focus_just_read, KeyboardGrab& grab,
                                 const std::function<bool()>& still_wanted) {
    std::size_t failed = 0;
    // Where Backspaces must go apart, the erase goes before the text rather than in its first piece.
    std::size_t erase_with_text = fire.erase;
    if (const auto gap = rule.deadlines(deadlines_).backspace_gap; gap.count() > 0 && fire.erase > 0) {
        const Result<Delivery> erased = erase_through(
            [&](const std::function<void()>& keys) {
                return send_ungrabbed(grab, keys, focus_just_read ? nullptr : &target);
            },
            control_, injector_, fire.erase, gap);
        if (erased && *erased == Delivery::kFocusMoved) return Outcome::kStopped;
        if (!erased) {
            report_("Brevix could not type into " + target.program() + ": the X server refused (" +
                    erased.error() + ").");
            return Outcome::kFailed;
        }
        erase_with_text = 0;
    }
    const std::u32string_view text(fire.text);
    for (std::size_t position = 0; position < text.size() || position == 0; position += kTypedChunk) {
        if (position > 0 && should_stop(still_wanted)) return Outcome::kStopped;
        Result<std::size_t> typed = std::size_t{0};
        const Result<Delivery> sent = send_ungrabbed(
            grab,
            [&] {
                injector_.begin();
                if (position == 0) injector_.erase(erase_with_text);
                typed = injector_.type(text.substr(position, kTypedChunk));
                injector_.end();
            },
            position > 0 || !focus_just_read ? &target : nullptr);
        // The focus moved away before this piece: nothing is typed where the user no longer looks.
        if (sent && *sent == Delivery::kFocusMoved) return Outcome::kStopped;
        if (!typed || !sent) {
            report_("Brevix could not type into " + target.program() + ": " +
                    (!typed ? typed.error() : "the X server refused (" + sent.error() + ")."));
            return Outcome::kFailed;
        }
        failed += *typed;
        if (text.empty()) break;
    }
    if (failed) {
        report_(std::to_string(failed) +
                " character(s) of an expansion could not be typed: the keyboard map has no key for "
                "them and none could be assigned.");
    }
    return Outcome::kDone;
}

}  // namespace brevix::x11
