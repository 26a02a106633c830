#include "x11_abbreviation_service.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>

#include <cstdlib>
#include <utility>

namespace brevix::x11 {

namespace {

// Our own burst is recognised by the sentinel's release; if RECORD dropped it, give up waiting.
constexpr auto kSentinelTimeout = std::chrono::seconds(1);
// While an ending key is held, look at the keyboard now and then in case its release was dropped.
constexpr auto kHeldKeyPoll = std::chrono::milliseconds(20);
constexpr auto kIdleWake = std::chrono::milliseconds(500);

// Xlib's default handler ends the process; a failed request here (say a keymap change refused while
// another client grabs the server) must not take the program down.
int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

X11AbbreviationService::~X11AbbreviationService() {
    close();
}

bool X11AbbreviationService::start(std::string& error) {
    std::lock_guard lock(start_mutex_);
    if (running_) return true;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        error = "No X display is available (DISPLAY is not set), so typed shortcuts cannot be watched.";
        return false;
    }
    if (!open(display, error)) {
        close();
        return false;
    }
    running_ = true;
    return true;
}

bool X11AbbreviationService::open(const std::string& display_name, std::string& error) {
    XInitThreads();
    XSetErrorHandler(ignore_x_error);
    control_ = XOpenDisplay(display_name.c_str());
    if (!control_) {
        error =
            "Cannot connect to the X display \"" + display_name + "\", so typed shortcuts cannot be watched.";
        return false;
    }
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XRecordQueryVersion(control_, &major, &minor)) {
        error = "The X server lacks the RECORD extension, which is needed to watch typed shortcuts.";
        return false;
    }
    if (!XTestQueryExtension(control_, &event_base, &error_base, &major, &minor)) {
        error = "The X server lacks the XTEST extension, which is needed to type expansions.";
        return false;
    }
    int opcode = 0;
    major = XkbMajorVersion;
    minor = XkbMinorVersion;
    if (!XkbQueryExtension(control_, &opcode, &xkb_event_base_, &error_base, &major, &minor)) {
        error = "The X server lacks the XKEYBOARD extension, which is needed to read the keyboard layout.";
        return false;
    }
    XkbSelectEvents(control_, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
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
    injector_ = std::make_unique<TextInjector>(control_, *layout_, sentinel_, std::move(spares));

    record_ = RecordListener::start(display_name, queue_, error);
    if (!record_) return false;
    XSync(control_, False);
    stopping_ = false;
    worker_ = std::thread([this] { run(); });
    return true;
}

void X11AbbreviationService::close() {
    stopping_ = true;
    queue_.wake();
    if (worker_.joinable()) worker_.join();
    record_.reset();
    injector_.reset();
    layout_.reset();
    if (control_) XCloseDisplay(control_);
    control_ = nullptr;
    running_ = false;
}

void X11AbbreviationService::register_abbreviation(std::u32string shortcut, Replacement text,
                                                   Report on_expanded) {
    matcher_.add(std::move(shortcut), std::move(text), std::move(on_expanded));
}

void X11AbbreviationService::remove_all() {
    matcher_.clear();
}

void X11AbbreviationService::set_problem_report(Problem report) {
    std::lock_guard lock(problem_mutex_);
    problem_report_ = std::move(report);
}

void X11AbbreviationService::report_problem(const std::string& description) {
    Problem report;
    {
        std::lock_guard lock(problem_mutex_);
        report = problem_report_;
    }
    if (report) report(description);
}

void X11AbbreviationService::run() {
    while (!stopping_) {
        auto now = Clock::now();
        auto deadline = now + kIdleWake;
        if (pending_) deadline = std::min(deadline, now + kHeldKeyPoll);
        if (ignore_until_) deadline = std::min(deadline, *ignore_until_);
        if (auto restore = injector_->next_restore()) deadline = std::min(deadline, *restore);

        const std::optional<InputEvent> event = queue_.pop_until(deadline);
        if (stopping_) break;
        if (event) handle(*event);

        now = Clock::now();
        if (ignore_until_ && now >= *ignore_until_) {
            ignore_until_.reset();
            matcher_.reset();
        }
        // Keep the control connection drained while nothing is typed, or mapping events pile up.
        if (!event) read_control_events();
        if (!event && pending_ && !ignore_until_ && !key_is_down(pending_->keycode)) {
            Fire fire = std::move(pending_->fire);
            pending_.reset();
            perform(std::move(fire));
        }
        injector_->restore_due(Clock::now());
    }
    injector_->restore_all();
}

void X11AbbreviationService::handle(const InputEvent& event) {
    if (ignore_until_) {
        if (event.kind == InputEvent::Kind::kKeyRelease && event.keycode == sentinel_) ignore_until_.reset();
        return;
    }
    switch (event.kind) {
        case InputEvent::Kind::kButtonPress:
        case InputEvent::Kind::kFocusChange:
            pending_.reset();
            matcher_.reset();
            layout_->reset_compose();
            break;
        case InputEvent::Kind::kKeyRelease: {
            const bool was_pressed = pressed_.test(event.keycode);
            pressed_.reset(event.keycode);
            if (pending_ && pending_->keycode == event.keycode) {
                Fire fire = std::move(pending_->fire);
                pending_.reset();
                perform(std::move(fire));
            } else if (!was_pressed) {
                // A release without its press: RECORD dropped events, so the buffer cannot be trusted.
                matcher_.reset();
            }
            break;
        }
        case InputEvent::Kind::kKeyPress:
            handle_key_press(event);
            break;
    }
}

void X11AbbreviationService::handle_key_press(const InputEvent& event) {
    pressed_.set(event.keycode);
    read_control_events();
    const KeyMeaning meaning = layout_->translate(event.keycode, event.state);
    if (meaning.kind == KeyMeaning::Kind::kNone) return;
    if (pending_) {
        // Another key went down before the ending key came up; the text behind the caret is no longer
        // what the expansion would erase.
        pending_.reset();
        matcher_.reset();
    }
    switch (meaning.kind) {
        case KeyMeaning::Kind::kText:
            if (auto fire = matcher_.type(meaning.ch)) pending_ = Pending{std::move(*fire), event.keycode};
            break;
        case KeyMeaning::Kind::kBackspace:
            matcher_.backspace();
            break;
        case KeyMeaning::Kind::kBreak:
            matcher_.reset();
            break;
        case KeyMeaning::Kind::kNone:
            break;
    }
}

void X11AbbreviationService::perform(Fire fire) {
    if (!matcher_.is_current(fire)) {
        matcher_.reset();
        return;
    }
    read_control_events();
    const std::size_t failed = injector_->type(fire.erase, fire.text);
    ignore_until_ = Clock::now() + kSentinelTimeout;
    if (failed) {
        report_problem(std::to_string(failed) +
                       " character(s) of an expansion could not be typed: the keyboard map has no key for "
                       "them and none could be assigned.");
    }
    if (fire.report) fire.report();
}

bool X11AbbreviationService::key_is_down(std::uint8_t keycode) {
    char keys[32] = {};
    XQueryKeymap(control_, keys);
    return keys[keycode / 8] & (1 << (keycode % 8));
}

void X11AbbreviationService::read_control_events() {
    while (XPending(control_)) {
        XEvent event;
        XNextEvent(control_, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            layout_stale_ = true;
        } else if (event.type == xkb_event_base_) {
            layout_stale_ = true;
        }
    }
    if (layout_stale_) {
        layout_stale_ = false;
        if (!layout_->refresh())
            report_problem("The keyboard layout could not be read again after it changed.");
    }
}

}  // namespace brevix::x11
