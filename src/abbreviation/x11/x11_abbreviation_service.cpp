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

namespace brevix::x11 {

namespace {

// Our own burst is recognised by the sentinel's release; if RECORD dropped it, give up waiting.
constexpr auto kSentinelTimeout = std::chrono::seconds(1);
// Programs ask for pasted text within a few milliseconds, but a loaded machine can keep one from
// running for seconds. Given up too early, the text is lost and a program that asks late gets the
// user's own clipboard instead, so the wait goes on as long as the user waits too: it ends early
// only when they type on, click or press Escape, or the window is gone, and never before
// kPasteTimeout.
constexpr auto kPasteTimeout = std::chrono::milliseconds(1000);
constexpr auto kLongestPasteWait = std::chrono::seconds(15);
// How often the wait looks whether the user moved on.
constexpr auto kPasteWaitSlice = std::chrono::milliseconds(50);
// Some programs (LibreOffice) handle a burst out of order: the erase must be read before the paste.
constexpr auto kGapBeforePaste = std::chrono::milliseconds(15);
// LibreOffice reads the clipboard's list of formats again when its copy is two seconds old.
constexpr auto kFormatListLifetime = std::chrono::milliseconds(2100);
// Texts up to this length whose characters all have keys are typed; longer ones are pasted.
constexpr std::size_t kMostTyped = 100;
// A typed text is sent in pieces of this size, with a look for a reason to stop between them.
constexpr std::size_t kTypedChunk = 100;
// stop() waits at most this long for a lent key to have been read before restoring it.
constexpr auto kLongestRestoreWait = std::chrono::milliseconds(1000);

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
    std::string error;
    if (!open(display, error)) {
        close();
        return fail(error);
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

bool X11AbbreviationService::open(const std::string& display_name, std::string& error) {
    XInitThreads();
    control_.reset(XOpenDisplay(display_name.c_str()));
    if (!control_) {
        error =
            "Cannot connect to the X display \"" + display_name + "\", so typed shortcuts cannot be watched.";
        return false;
    }
    Display* control = control_.get();
    // Failures of requests made outside a narrower trap are dropped rather than ending the process.
    control_trap_.emplace(control);
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XRecordQueryVersion(control, &major, &minor)) {
        error = "The X server lacks the RECORD extension, which is needed to watch typed shortcuts.";
        return false;
    }
    if (!XTestQueryExtension(control, &event_base, &error_base, &major, &minor)) {
        error = "The X server lacks the XTEST extension, which is needed to type expansions.";
        return false;
    }
    int opcode = 0;
    major = XkbMajorVersion;
    minor = XkbMinorVersion;
    if (!XkbQueryExtension(control, &opcode, &xkb_event_base_, &error_base, &major, &minor)) {
        error = "The X server lacks the XKEYBOARD extension, which is needed to read the keyboard layout.";
        return false;
    }
    XkbSelectEvents(control, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                    XkbNewKeyboardNotifyMask | XkbMapNotifyMask);

    layout_ = KeyboardLayout::connect(display_name, error);
    if (!layout_) return false;
    std::vector<std::uint8_t> spares = layout_->unused_keycodes();
    if (spares.empty()) {
        error = "The keyboard map has no free key code, which is needed to type expansions safely.";
        return false;
    }
    layout_->set_reserved(spares);
    sentinel_ = spares.back();
    spares.pop_back();
    injector_ = std::make_unique<TextInjector>(control, *layout_, sentinel_, std::move(spares));
    if (!selections_) {
        selections_ = Selections::open(display_name, error);
        if (!selections_) return false;
    }
    std::string warning;
    rules_ = load_app_rules(rules_file_, warning);
    if (!warning.empty()) report_problem(warning);

    record_ = RecordListener::start(display_name, queue_, error);
    if (!record_) return false;
    XSync(control, False);
    stopping_ = false;
    ignore_until_.reset();
    pressed_.reset();
    Window focus = None;
    int revert = 0;
    XGetInputFocus(control, &focus, &revert);
    focus_top_ = top_level_of(control, focus);
    focus_left_ = false;
    worker_ = std::thread([this] { run(); });
    return true;
}

void X11AbbreviationService::close() {
    stopping_ = true;
    queue_.wake();
    if (worker_.joinable()) worker_.join();
    // Disables the RECORD context and closes its connections: nothing of the keyboard is seen any more.
    record_.reset();
    if (injector_) injector_->restore_all(kLongestRestoreWait);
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
            focus_left_ = true;
            break;
        case InputEvent::Kind::kFocusIn:
            handle_focus_in(event);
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

void X11AbbreviationService::handle_focus_in(const InputEvent& event) {
    // A program may move the focus between its own windows without the caret moving: Firefox, when
    // the window manager activates its window again, takes the focus from its top-level window to
    // an inner one. Only a focus that lands in another top-level window starts a new word. (Within
    // one window the toolkits move the focus between fields without telling the X server at all.)
    const Window top = top_level_of(control_.get(), event.window);
    if (top == None || top != focus_top_) start_new_word();
    focus_top_ = top;
    focus_left_ = false;
}

void X11AbbreviationService::handle_key_press(const InputEvent& event) {
    pressed_.set(event.keycode);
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
                if (auto fire = matcher_.type(ch)) perform(std::move(*fire));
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

bool X11AbbreviationService::grab_keyboard() {
    Display* control = control_.get();
    const int result =
        XGrabKeyboard(control, DefaultRootWindow(control), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    grabbed_ = result == GrabSuccess;
    return grabbed_;
}

template <typename Send>
bool X11AbbreviationService::send_ungrabbed(Send send, std::string& error, const FocusedWindow* target) {
    Display* control = control_.get();
    XErrorTrap trap(control);
    // Other clients (another program typing, a test driver) wait while the keyboard is let go, so their
    // keys cannot land inside the text, nor can the focus move while it is sent.
    XGrabServer(control);
    server_grabbed_ = true;
    if (target && focused_window(control).window != target->window) {
        XUngrabServer(control);
        server_grabbed_ = false;
        XFlush(control);
        error.clear();
        return false;
    }
    if (grabbed_) XUngrabKeyboard(control, CurrentTime);
    send();
    if (grabbed_) {
        XGrabKeyboard(control, DefaultRootWindow(control), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    }
    XUngrabServer(control);
    server_grabbed_ = false;
    if (trap.failed()) {
        error = trap.description();
        return false;
    }
    return true;
}

void X11AbbreviationService::release_keyboard_and_replay() {
    Display* control = control_.get();
    XGrabServer(control);
    server_grabbed_ = true;
    // The sentinel goes to Brevix's own grab, so the program typed into never sees a key without a
    // symbol (web pages would see an "Unidentified" key after every expansion); RECORD still does.
    injector_->mark_end();
    if (grabbed_) {
        XUngrabKeyboard(control, CurrentTime);
        // Every key that reached the grab is in by now.
        XSync(control, False);
        read_control_events();
    }
    grabbed_ = false;
    // The keys typed meanwhile, in their order. A press of a key that is still down would be dropped by
    // the server, so it is let go first.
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
    auto send = [&](std::uint8_t keycode, bool press) {
        XTestFakeKeyEvent(control, keycode, press, press ? press_delay(last_release, keycode) : 0);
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
    XUngrabServer(control);
    server_grabbed_ = false;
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
    if (!grab_keyboard()) {
        matcher_.reset();
        return;
    }
    const FocusedWindow target = focused_window(control_.get());
    const AppRule rule = rules_.lookup(target.instance, target.window_class);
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
        outcome = typed ? type(fire, target, true) : paste(fire, rule, target);
    }
    release_keyboard_and_replay();
    ignore_until_ = Clock::now() + kSentinelTimeout;
    if (outcome == Outcome::kDone && fire.report) fire.report();
}

X11AbbreviationService::Outcome X11AbbreviationService::paste(const Fire& fire, const AppRule& rule,
                                                              const FocusedWindow& target) {
    std::string problem;
    if (!selections_->lend(fire.text, problem)) {
        if (!told_clipboard_) {
            told_clipboard_ = true;
            report_problem(problem + " Brevix types expansions instead of pasting them until it can.");
        }
        return type(fire, target, false);
    }
    std::string error;
    bool sent = send_ungrabbed(
        [&] {
            injector_->begin();
            injector_->erase(fire.erase);
            injector_->end();
        },
        error, &target);
    bool keyed = false;
    auto press_paste_key = [&] {
        selections_->expect_fetch();
        return send_ungrabbed(
            [&] {
                injector_->begin();
                keyed = injector_->paste_key(rule.paste_key.value_or(PasteKey::kCtrlV));
                injector_->end();
            },
            error, &target);
    };
    if (sent) {
        XFlush(control_.get());
        std::this_thread::sleep_for(kGapBeforePaste);
        sent = press_paste_key();
    }
    Selections::Fetch fetch = Selections::Fetch::kNotAsked;
    if (sent && keyed) fetch = wait_for_fetch(target);
    if (fetch == Selections::Fetch::kOtherFormat) {
        // The program pasted from an old list of formats and got nothing: once it has read the list
        // again (it asks by itself, or does at the next paste when its copy has expired), paste again;
        // unless it fetched the text late after all, when a second paste would insert it twice.
        if (selections_->wait_for_formats_query(kFormatListLifetime)) {
            fetch = selections_->wait_for_fetch(kPasteWaitSlice);
        } else {
            sent = press_paste_key();
            fetch = sent && keyed ? wait_for_fetch(target) : Selections::Fetch::kNotAsked;
        }
    }
    selections_->give_back_now();
    const bool fetched = fetch == Selections::Fetch::kFetched;
    // The focus moved away: nothing more goes where the user no longer looks.
    if (!sent && error.empty()) return Outcome::kStopped;
    if (!sent || !keyed) {
        report_problem(
            "Brevix could not paste into " + target.program() +
            (sent ? std::string(": no key pastes there.") : ": the X server refused (" + error + ")."));
        return Outcome::kFailed;
    }
    if (!fetched) {
        report_problem("Brevix could not paste into " + target.program() + ".");
        return Outcome::kFailed;
    }
    return Outcome::kDone;
}

Selections::Fetch X11AbbreviationService::wait_for_fetch(const FocusedWindow& target) {
    const auto start = Clock::now();
    for (;;) {
        Selections::Fetch fetch = selections_->wait_for_fetch(kPasteWaitSlice);
        // A program that asked for a format the text lacks may still ask for one it has: the short
        // slice must not cut short the time Selections gives it for that.
        if (fetch == Selections::Fetch::kOtherFormat) fetch = selections_->wait_for_fetch(kPasteTimeout);
        if (fetch != Selections::Fetch::kNotAsked) return fetch;
        const auto now = Clock::now();
        if (now - start >= kLongestPasteWait) return fetch;
        if (now - start >= kPasteTimeout && user_moved_on(target)) return fetch;
    }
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

X11AbbreviationService::Outcome X11AbbreviationService::type(const Fire& fire, const FocusedWindow& target,
                                                             bool focus_just_read) {
    std::string error;
    std::size_t failed = 0;
    const std::u32string_view text(fire.text);
    for (std::size_t position = 0; position < text.size() || position == 0; position += kTypedChunk) {
        if (position > 0 && should_stop(fire)) return Outcome::kStopped;
        std::string refused;
        const bool sent = send_ungrabbed(
            [&] {
                injector_->begin();
                if (position == 0) injector_->erase(fire.erase);
                failed += injector_->type(text.substr(position, kTypedChunk), refused);
                injector_->end();
            },
            error, position > 0 || !focus_just_read ? &target : nullptr);
        // The focus moved away before this piece: nothing is typed where the user no longer looks.
        if (!sent && error.empty()) return Outcome::kStopped;
        if (!refused.empty() || !sent) {
            report_problem("Brevix could not type into " + target.program() + ": " +
                           (refused.empty() ? "the X server refused (" + error + ")." : refused));
            return Outcome::kFailed;
        }
        if (text.empty()) break;
    }
    if (failed) {
        report_problem(std::to_string(failed) +
                       " character(s) of an expansion could not be typed: the keyboard map has no key for "
                       "them and none could be assigned.");
    }
    return Outcome::kDone;
}

void X11AbbreviationService::read_control_events() {
    Display* control = control_.get();
    while (XPending(control)) {
        XEvent event;
        XNextEvent(control, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            layout_stale_ = true;
        } else if (event.type == xkb_event_base_) {
            layout_stale_ = true;
        } else if ((event.type == KeyPress || event.type == KeyRelease) && grabbed_) {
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
    // Reading the keymap goes over another connection, which would wait for the end of Brevix's own
    // server grab for ever.
    if (layout_stale_ && !server_grabbed_) {
        layout_stale_ = false;
        if (!layout_->refresh())
            report_problem("The keyboard layout could not be read again after it changed.");
    }
}

}  // namespace brevix::x11
