#include "x11_abbreviation_service.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

#include "x11_paste_actions.h"

namespace brevix::x11 {

namespace {

// Texts up to this length whose characters all have keys are typed; longer ones are pasted.
constexpr std::size_t kMostTyped = 100;
// A typed text is sent in pieces of this size, with a look for a reason to stop between them.
constexpr std::size_t kTypedChunk = 100;

int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
}

}  // namespace

X11AbbreviationService::~X11AbbreviationService() {
    std::lock_guard lock(start_mutex_);
    close();
    selections_.reset();
}

void X11AbbreviationService::set_app_rules_file(const std::string& path) {
    std::lock_guard lock(start_mutex_);
    rules_file_ = path;
}

Result<> X11AbbreviationService::start() {
    std::lock_guard lock(start_mutex_);
    if (running_) return {};
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return fail("No X display is available (DISPLAY is not set), so typed shortcuts cannot be watched.");
    if (!queue_.valid()) return fail("The keyboard watcher could not be prepared (no event descriptor).");
    if (Result<> opened = open(display); !opened) {
        close();
        return opened;
    }
    running_ = true;
    return {};
}

void X11AbbreviationService::stop() {
    {
        std::lock_guard lock(start_mutex_);
        close();
    }
    remove_all();
}

Result<> X11AbbreviationService::open(const std::string& display_name) {
    XInitThreads();
    control_.reset(XOpenDisplay(display_name.c_str()));
    if (!control_) {
        return fail("Cannot connect to the X display \"" + display_name +
                    "\", so typed shortcuts cannot be watched.");
    }
    Display* control = control_.get();
    // Failures of requests made outside a narrower trap are dropped rather than ending the process.
    control_trap_.emplace(control);
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XRecordQueryVersion(control, &major, &minor))
        return fail("The X server lacks the RECORD extension, which is needed to watch typed shortcuts.");
    if (!XTestQueryExtension(control, &event_base, &error_base, &major, &minor))
        return fail("The X server lacks the XTEST extension, which is needed to type expansions.");
    int opcode = 0;
    major = XkbMajorVersion;
    minor = XkbMinorVersion;
    if (!XkbQueryExtension(control, &opcode, &xkb_event_base_, &error_base, &major, &minor)) {
        return fail(
            "The X server lacks the XKEYBOARD extension, which is needed to read the keyboard layout.");
    }
    XkbSelectEvents(control, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                    XkbNewKeyboardNotifyMask | XkbMapNotifyMask);

    Result<std::unique_ptr<KeyboardLayout>> layout = KeyboardLayout::connect(display_name);
    if (!layout) return fail(layout.error());
    layout_ = std::move(*layout);
    std::vector<std::uint8_t> spares = layout_->unused_keycodes();
    if (spares.empty())
        return fail("The keyboard map has no free key code, which is needed to type expansions safely.");
    layout_->set_reserved(spares);
    sentinel_ = spares.back();
    spares.pop_back();
    injector_ = std::make_unique<TextInjector>(control, *layout_, sentinel_, std::move(spares), deadlines_);
    if (!selections_) {
        Result<std::unique_ptr<Selections>> selections = Selections::open(display_name, deadlines_);
        if (!selections) return fail(selections.error());
        selections_ = std::move(*selections);
    }
    LoadedAppRules rules = load_app_rules(rules_file_);
    rules_ = std::move(rules.rules);
    if (!rules.user_file) report_problem(rules.user_file.error());

    Result<std::unique_ptr<RecordListener>> record =
        RecordListener::start(display_name, queue_, deadlines_.record_start);
    if (!record) return fail(record.error());
    record_ = std::move(*record);
    XSync(control, False);
    stopping_ = false;
    ignore_until_.reset();
    pressed_.reset();
    // Whatever was typed before Brevix watched is unknown: the word under way must not complete.
    matcher_.lose_track();
    replayed_presses_ = 0;
    grabbed_elsewhere_ = false;
    program_ends_.reset();
    Window focus = None;
    int revert = 0;
    XGetInputFocus(control, &focus, &revert);
    focus_top_ = top_level_of(control, focus);
    focus_left_ = false;
    worker_ = std::thread([this] { run(); });
    return {};
}

void X11AbbreviationService::close() {
    stopping_ = true;
    queue_.wake();
    if (worker_.joinable()) worker_.join();
    // Disables the RECORD context and closes its connections: nothing of the keyboard is seen any more.
    record_.reset();
    if (injector_) injector_->restore_all(deadlines_.longest_restore_wait);
    injector_.reset();
    layout_.reset();
    control_trap_.reset();
    control_.reset();
    queue_.clear();
    queue_.acknowledge();
    running_ = false;
}

void X11AbbreviationService::run() {
    Display* control = control_.get();
    while (!stopping_) {
        queue_.acknowledge();
        while (auto event = queue_.try_pop()) {
            handle(*event);
            if (stopping_) break;
        }
        if (stopping_) break;
        read_control_events();

        const auto now = Clock::now();
        if (ignore_until_ && now >= *ignore_until_) {
            ignore_until_.reset();
            matcher_.reset();
        }
        injector_->restore_due(now);

        // Sleep until there is work: an observed event, a message on the control connection, or one
        // of the two deadlines that exist only after an expansion.
        std::optional<Clock::time_point> deadline = ignore_until_;
        if (auto restore = injector_->next_restore())
            deadline = deadline ? std::min(*deadline, *restore) : *restore;
        XFlush(control);
        if (XEventsQueued(control, QueuedAlready)) continue;
        pollfd fds[2] = {{queue_.fd(), POLLIN, 0}, {ConnectionNumber(control), POLLIN, 0}};
        poll(fds, 2, deadline ? milliseconds_until(*deadline) : -1);
    }
}

void X11AbbreviationService::handle(const InputEvent& event) {
    if (ignore_until_) {
        if (event.kind == InputEvent::Kind::kKeyRelease && event.keycode == sentinel_) ignore_until_.reset();
        return;
    }
    switch (event.kind) {
        case InputEvent::Kind::kButtonPress:
            start_new_word();
            break;
        case InputEvent::Kind::kFocusOut:
            if (!event.while_grabbed) grabbed_elsewhere_ = false;
            focus_left_ = true;
            program_ends_.reset();
            break;
        case InputEvent::Kind::kFocusIn:
            if (!event.while_grabbed) grabbed_elsewhere_ = false;
            handle_focus_in(event);
            break;
        case InputEvent::Kind::kGrabStart:
            // Brevix's own grabs start and end while their events are ignored (but for the last
            // ungrab, which comes after the sentinel and finds no grab started).
            grabbed_elsewhere_ = true;
            matcher_.lose_track();
            layout_->reset_compose();
            break;
        case InputEvent::Kind::kGrabEnd:
            if (grabbed_elsewhere_) {
                grabbed_elsewhere_ = false;
                // The holder (a menu, a prompt) may have moved the caret or put text before it.
                matcher_.lose_track();
                layout_->reset_compose();
            }
            break;
        case InputEvent::Kind::kKeyRelease: {
            const bool was_pressed = pressed_.test(event.keycode);
            pressed_.reset(event.keycode);
            // A release without its press: RECORD dropped events, so the buffer cannot be trusted.
            if (!was_pressed) matcher_.reset();
            break;
        }
        case InputEvent::Kind::kKeyPress:
            handle_key_press(event);
            break;
    }
}

void X11AbbreviationService::start_new_word() {
    matcher_.reset();
    layout_->reset_compose();
}

EndingKeySet X11AbbreviationService::program_ending_keys() {
    if (!program_ends_) {
        const FocusedWindow focused = focused_window(control_.get());
        program_ends_ =
            rules_.lookup(focused.instance, focused.window_class).ending_keys.value_or(EndingKeySet::any());
    }
    return *program_ends_;
}

void X11AbbreviationService::handle_focus_in(const InputEvent& event) {
    // A program may move the focus between its own windows without the caret moving: Firefox, when
    // the window manager activates its window again, takes the focus from its top-level window to
    // an inner one. Only a focus that lands in another top-level window starts a new word. (Within
    // one window the toolkits move the focus between fields without telling the X server at all.)
    const Window top = top_level_of(control_.get(), event.window);
    if (top == None || top != focus_top_) {
        start_new_word();
        program_ends_.reset();
    }
    focus_top_ = top;
    focus_left_ = false;
}

void X11AbbreviationService::handle_key_press(const InputEvent& event) {
    pressed_.set(event.keycode);
    const bool more_replayed = replayed_presses_ > 0 && --replayed_presses_ > 0;
    if (grabbed_elsewhere_) return;
    // The focus left and RECORD did not see where it landed: this key may be in another window.
    if (focus_left_) {
        start_new_word();
        focus_left_ = false;
        focus_top_ = None;
    }
    read_control_events();
    const KeyMeaning meaning = layout_->translate(event.keycode, event.state);
    switch (meaning.kind) {
        case KeyMeaning::Kind::kText:
            for (char32_t ch : meaning.text) {
                const EndingKeySet ends =
                    EndingKeySet::any().ends(ch) ? program_ending_keys() : EndingKeySet::any();
                auto fire = matcher_.type(ch, ends);
                if (!fire) continue;
                // Keys after it are already in: an erase now would take them instead. The ending key
                // is white space, so a word starts after it.
                if (more_replayed) {
                    matcher_.reset();
                    continue;
                }
                perform(std::move(*fire));
            }
            break;
        case KeyMeaning::Kind::kBackspace:
            matcher_.backspace();
            break;
        case KeyMeaning::Kind::kReset:
            matcher_.reset();
            break;
        case KeyMeaning::Kind::kNothing:
            break;
    }
}

template <typename Send>
Result<Delivery> X11AbbreviationService::send_ungrabbed(KeyboardGrab& grab, Send send,
                                                        const FocusedWindow* target) {
    Display* control = control_.get();
    XErrorTrap trap(control);
    {
        // Other clients (another program typing, a test driver) wait while the keyboard is let go, so
        // their keys cannot land inside the text, nor can the focus move while it is sent.
        const ServerGrab server(control);
        if (target && focused_window(control).window != target->window) return Delivery::kFocusMoved;
        const bool held = grab.held();
        grab.let_go();
        send();
        if (held) grab.take_again();
    }
    if (trap.failed()) return fail(trap.description());
    return Delivery::kSent;
}

void X11AbbreviationService::release_keyboard_and_replay(KeyboardGrab& grab,
                                                         std::chrono::milliseconds repeat_delay) {
    Display* control = control_.get();
    {
        const ServerGrab server(control);
        // The sentinel goes to Brevix's own grab, so the program typed into never sees a key without a
        // symbol (web pages would see an "Unidentified" key after every expansion); RECORD still does.
        injector_->mark_end();
        if (grab.held()) {
            grab.let_go();
            // Every key that reached the grab is in by now.
            XSync(control, False);
            drain_control_events();
        }
        // The keys typed meanwhile, in their order. A press of a key that is still down would be
        // dropped by the server, so it is let go first.
        char keys[32] = {};
        XQueryKeymap(control, keys);
        std::bitset<256> down;
        for (int keycode = 0; keycode < 256; ++keycode) {
            if (keys[keycode / 8] & (1 << (keycode % 8))) down.set(static_cast<std::size_t>(keycode));
        }
        // A key still down is let go before it is pressed again below; that release is no sign of lost
        // events.
        for (std::size_t keycode = 0; keycode < down.size(); ++keycode) {
            if (down.test(keycode)) pressed_.set(keycode);
        }
        std::uint8_t last_release = 0;
        replayed_presses_ = 0;
        auto send = [&](std::uint8_t keycode, bool press) {
            if (press) ++replayed_presses_;
            XTestFakeKeyEvent(control, keycode, press,
                              press ? press_delay(last_release, keycode, repeat_delay) : 0);
            last_release = press ? 0 : keycode;
        };
        for (const HeldBackKey& key : held_back_) {
            if (key.press && down.test(key.keycode)) send(key.keycode, false);
            if (!key.press && !down.test(key.keycode)) continue;
            send(key.keycode, key.press);
            down.set(key.keycode, key.press);
        }
        held_back_.clear();
        escape_pressed_ = false;
    }
    XSync(control, False);
    read_control_events();
}

bool X11AbbreviationService::should_stop(const Fire& fire) {
    read_control_events();
    return stopping_ || escape_pressed_ || queue_.holds(InputEvent::Kind::kButtonPress) ||
           !matcher_.is_current(fire);
}

void X11AbbreviationService::perform(Fire fire) {
    if (!matcher_.is_current(fire)) {
        matcher_.reset();
        return;
    }
    read_control_events();
    // A client holding the keyboard (a lock screen, a password prompt) is typed into in private.
    KeyboardGrab grab(control_.get());
    if (!grab.held()) {
        matcher_.reset();
        return;
    }
    const FocusedWindow target = focused_window(control_.get());
    const AppRule rule = rules_.lookup(target.instance, target.window_class);
    const std::chrono::milliseconds repeat_delay = rule.deadlines(deadlines_).repeat_delay;
    injector_->set_repeat_delay(repeat_delay);
    const InsertMethod method = rule.method.value_or(InsertMethod::kAuto);
    Outcome outcome = Outcome::kStopped;
    if (method == InsertMethod::kNever) {
        matcher_.reset();
    } else {
        bool typed = method == InsertMethod::kType;
        if (method == InsertMethod::kAuto) {
            // The ending key is the user's own and is typed again as it was.
            const std::u32string_view words(fire.text.data(), fire.text.size() - 1);
            injector_->read_keyboard();
            typed = fire.text.size() <= kMostTyped &&
                    words.find_first_of(U"\t\n") == std::u32string_view::npos &&
                    injector_->on_keymap(fire.text);
        }
        outcome = typed ? type(fire, rule, target, true, grab) : paste(fire, rule, target, grab);
    }
    // What stands before the caret after a stopped or failed insertion is not the text; a failed paste
    // that typed the shortcut back leaves it as typed, ending in white space.
    if (outcome == Outcome::kStopped || outcome == Outcome::kFailed) matcher_.lose_track();
    if (outcome == Outcome::kRestored) matcher_.reset();
    release_keyboard_and_replay(grab, repeat_delay);
    ignore_until_ = Clock::now() + deadlines_.sentinel_timeout;
    if (outcome == Outcome::kDone && fire.report) fire.report();
}

X11AbbreviationService::Outcome X11AbbreviationService::paste(const Fire& fire, const AppRule& rule,
                                                              const FocusedWindow& target,
                                                              KeyboardGrab& grab) {
    X11PasteActions actions(
        control_.get(), *selections_, *injector_,
        [&](const std::function<void()>& keys) { return send_ungrabbed(grab, keys, &target); },
        [&] { return user_moved_on(target); }, fire.text, fire.erase,
        rule.paste_key.value_or(PasteKey::kCtrlV), rule.deadlines(deadlines_).backspace_gap);
    PasteSession session(rule.deadlines(deadlines_));
    switch (session.run(actions)) {
        case PasteSession::State::kNotLent:
            if (!told_clipboard_) {
                told_clipboard_ = true;
                report_problem(session.reason() +
                               " Brevix types expansions instead of pasting them until it can.");
            }
            return type(fire, rule, target, false, grab);
        case PasteSession::State::kStopped:
            return Outcome::kStopped;
        case PasteSession::State::kDone:
            return Outcome::kDone;
        default:
            break;
    }
    switch (session.failure()) {
        case PasteSession::Failure::kRefused:
            report_problem("Brevix could not paste into " + target.program() + ": the X server refused (" +
                           session.reason() + ").");
            break;
        case PasteSession::Failure::kNoPasteKey:
            report_problem("Brevix could not paste into " + target.program() + ": no key pastes there.");
            break;
        default:
            report_problem("Brevix could not paste into " + target.program() + ".");
            break;
    }
    // A click may have moved the caret: what was erased is then not typed back somewhere else.
    if (session.erased() && !queue_.holds(InputEvent::Kind::kButtonPress) && type_back(fire, target, grab))
        return Outcome::kRestored;
    return Outcome::kFailed;
}

bool X11AbbreviationService::type_back(const Fire& fire, const FocusedWindow& target, KeyboardGrab& grab) {
    Result<std::size_t> typed = std::size_t{0};
    const Result<Delivery> sent = send_ungrabbed(
        grab,
        [&] {
            injector_->begin();
            typed = injector_->type(fire.typed);
            injector_->end();
        },
        &target);
    return sent && *sent == Delivery::kSent && typed && *typed == 0;
}

bool X11AbbreviationService::user_moved_on(const FocusedWindow& target) {
    read_control_events();
    if (stopping_ || escape_pressed_ || queue_.holds(InputEvent::Kind::kButtonPress)) return true;
    if (std::any_of(held_back_.begin(), held_back_.end(), [](const HeldBackKey& key) { return key.press; }))
        return true;
    if (target.window == None) return false;
    Display* control = control_.get();
    XErrorTrap trap(control);
    XWindowAttributes attributes;
    return !XGetWindowAttributes(control, target.window, &attributes) || trap.failed();
}

X11AbbreviationService::Outcome X11AbbreviationService::type(const Fire& fire, const AppRule& rule,
                                                             const FocusedWindow& target,
                                                             bool focus_just_read, KeyboardGrab& grab) {
    std::size_t failed = 0;
    // Where Backspaces must go apart, the erase goes before the text rather than in its first piece.
    std::size_t erase_with_text = fire.erase;
    if (const auto gap = rule.deadlines(deadlines_).backspace_gap; gap.count() > 0 && fire.erase > 0) {
        const Result<Delivery> erased = erase_through(
            [&](const std::function<void()>& keys) {
                return send_ungrabbed(grab, keys, focus_just_read ? nullptr : &target);
            },
            control_.get(), *injector_, fire.erase, gap);
        if (erased && *erased == Delivery::kFocusMoved) return Outcome::kStopped;
        if (!erased) {
            report_problem("Brevix could not type into " + target.program() + ": the X server refused (" +
                           erased.error() + ").");
            return Outcome::kFailed;
        }
        erase_with_text = 0;
    }
    const std::u32string_view text(fire.text);
    for (std::size_t position = 0; position < text.size() || position == 0; position += kTypedChunk) {
        if (position > 0 && should_stop(fire)) return Outcome::kStopped;
        Result<std::size_t> typed = std::size_t{0};
        const Result<Delivery> sent = send_ungrabbed(
            grab,
            [&] {
                injector_->begin();
                if (position == 0) injector_->erase(erase_with_text);
                typed = injector_->type(text.substr(position, kTypedChunk));
                injector_->end();
            },
            position > 0 || !focus_just_read ? &target : nullptr);
        // The focus moved away before this piece: nothing is typed where the user no longer looks.
        if (sent && *sent == Delivery::kFocusMoved) return Outcome::kStopped;
        if (!typed || !sent) {
            report_problem("Brevix could not type into " + target.program() + ": " +
                           (!typed ? typed.error() : "the X server refused (" + sent.error() + ")."));
            return Outcome::kFailed;
        }
        failed += *typed;
        if (text.empty()) break;
    }
    if (failed) {
        report_problem(std::to_string(failed) +
                       " character(s) of an expansion could not be typed: the keyboard map has no key for "
                       "them and none could be assigned.");
    }
    return Outcome::kDone;
}

void X11AbbreviationService::drain_control_events() {
    Display* control = control_.get();
    while (XPending(control)) {
        XEvent event;
        XNextEvent(control, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            layout_stale_ = true;
        } else if (event.type == xkb_event_base_) {
            layout_stale_ = true;
        } else if (event.type == KeyPress || event.type == KeyRelease) {
            // Only Brevix's own grab sends keys to this connection.
            const auto keycode = static_cast<std::uint8_t>(event.xkey.keycode);
            if (keycode == sentinel_) continue;
            // Escape stops what is still to be typed; it is not passed on.
            if (XkbKeycodeToKeysym(control, keycode, 0, 0) == XK_Escape) {
                if (event.type == KeyPress) escape_pressed_ = true;
                continue;
            }
            held_back_.push_back({event.type == KeyPress, keycode});
        }
    }
}

void X11AbbreviationService::read_control_events() {
    drain_control_events();
    if (layout_stale_) {
        layout_stale_ = false;
        if (!layout_->refresh())
            report_problem("The keyboard layout could not be read again after it changed.");
    }
}

}  // namespace brevix::x11
