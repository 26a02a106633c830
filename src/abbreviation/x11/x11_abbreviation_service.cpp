#include "x11_abbreviation_service.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

namespace brevix::x11 {

namespace {

// The generation of a fire made for an insertion, which no removal of registrations makes stale.
constexpr std::uint64_t kInsertion = UINT64_MAX;

bool is_white_space_end(std::u32string_view text) {
    return !text.empty() && (text.back() == U' ' || text.back() == U'\t' || text.back() == U'\n');
}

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
    if (!control_) {
        if (Result<> connected = connect(display, true); !connected) {
            close();
            return connected;
        }
    } else {
        // Connected for an insertion: the worker runs, so it takes the rules read now itself.
        auto rules = std::make_shared<LoadedAppRules>(load_app_rules(rules_file_));
        tasks_.post([this, rules] {
            take_rules(std::move(*rules), true);
            begin_watching();
        });
    }
    if (Result<> watching = watch(display); !watching) {
        close();
        return watching;
    }
    running_ = true;
    return {};
}

Result<> X11AbbreviationService::insert(Insertion insertion) {
    std::lock_guard lock(start_mutex_);
    if (!control_) {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return fail(
                "No X display is available (DISPLAY is not set), so Brevix cannot put text into programs.");
        if (!queue_.valid()) return fail("Brevix could not prepare to put text in (no event descriptor).");
        if (Result<> connected = connect(display, false); !connected) {
            close();
            return connected;
        }
    }
    auto waiting = std::make_shared<Insertion>(std::move(insertion));
    tasks_.post([this, waiting] { perform_insertion(std::move(*waiting)); });
    return {};
}

void X11AbbreviationService::set_undo(bool on, Report on_undone) {
    std::lock_guard lock(undo_mutex_);
    undo_on_ = on;
    on_undone_ = std::move(on_undone);
}

void X11AbbreviationService::take_rules(LoadedAppRules rules, bool report_broken) {
    rules_ = std::move(rules.rules);
    if (!rules.user_file && report_broken) report_problem(rules.user_file.error());
}

void X11AbbreviationService::stop() {
    {
        std::lock_guard lock(start_mutex_);
        close();
    }
    remove_all();
}

Result<> X11AbbreviationService::connect(const std::string& display_name, bool for_watching) {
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
    if (!XTestQueryExtension(control, &event_base, &error_base, &major, &minor)) {
        int unused = 0;
        if (for_watching && !XQueryExtension(control, "RECORD", &unused, &unused, &unused))
            return fail(record_missing_text());
        return fail("The X server lacks the XTEST extension, which is needed to type expansions.");
    }
    int opcode = 0;
    major = XkbMajorVersion;
    minor = XkbMinorVersion;
    if (!XkbQueryExtension(control, &opcode, &xkb_event_base_, &error_base, &major, &minor)) {
        return fail(
            "The X server lacks the XKEYBOARD extension, which is needed to read the keyboard layout.");
    }
    constexpr unsigned kKeymapEvents = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(control, XkbUseCoreKbd, kKeymapEvents, kKeymapEvents);

    Result<std::unique_ptr<KeyboardLayout>> layout = KeyboardLayout::connect(display_name);
    if (!layout) return fail(layout.error());
    layout_ = std::move(*layout);
    Result<std::unique_ptr<KeyboardLayout>> typing = fail("");
    xtest_device_ = xtest_keyboard_device(control);
    if (xtest_device_) {
        XkbSelectEvents(control, static_cast<unsigned>(*xtest_device_), kKeymapEvents, kKeymapEvents);
        typing = KeyboardLayout::connect(display_name, *xtest_device_);
        if (!typing) xtest_device_.reset();
    }
    if (!typing) typing = KeyboardLayout::connect(display_name);
    if (!typing) return fail(typing.error());
    typing_layout_ = std::move(*typing);
    // A lent keycode is rebound on every keyboard, so it must be free in the keymap the user types
    // with too.
    std::vector<std::uint8_t> spares = typing_layout_->unused_keycodes();
    const std::vector<std::uint8_t> free_for_user = layout_->unused_keycodes();
    std::erase_if(spares, [&](std::uint8_t keycode) {
        return std::find(free_for_user.begin(), free_for_user.end(), keycode) == free_for_user.end();
    });
    if (spares.empty())
        return fail("The keyboard map has no free key code, which is needed to type expansions safely.");
    typing_layout_->set_reserved(spares);
    sentinel_ = spares.back();
    spares.pop_back();
    injector_ =
        std::make_unique<TextInjector>(control, *typing_layout_, sentinel_, std::move(spares), deadlines_);
    if (!selections_) {
        Result<std::unique_ptr<Selections>> selections = Selections::open(display_name, deadlines_);
        if (!selections) return fail(selections.error());
        selections_ = std::move(*selections);
    }
    const auto report = [this](const std::string& problem) { report_problem(problem); };
    control_events_ = std::make_unique<ControlEvents>(control, *layout_, *typing_layout_, sentinel_,
                                                      xkb_event_base_, report);
    inserter_ = std::make_unique<Inserter>(control, *injector_, *selections_, deadlines_, *control_events_,
                                           queue_, stopping_, told_clipboard_, report);
    take_rules(load_app_rules(rules_file_), for_watching);
    XSync(control, False);
    stopping_ = false;
    begin_watching();
    worker_ = std::thread([this] { run(); });
    return {};
}

Result<> X11AbbreviationService::watch(const std::string& display_name) {
    Result<std::unique_ptr<RecordListener>> record =
        RecordListener::start(display_name, queue_, deadlines_.record_start);
    if (!record) return fail(record.error());
    record_ = std::move(*record);
    return {};
}

void X11AbbreviationService::begin_watching() {
    Display* control = control_.get();
    ignore_until_.reset();
    pressed_.reset();
    // Whatever was typed before Brevix watched is unknown: the word under way must not complete.
    matcher_.lose_track();
    undo_.end();
    replayed_presses_ = 0;
    replay_grab_.reset();
    grabbed_elsewhere_ = false;
    program_ends_.reset();
    Window focus = None;
    int revert = 0;
    XGetInputFocus(control, &focus, &revert);
    focus_top_ = top_level_of(control, focus);
    focus_left_ = false;
}

void X11AbbreviationService::close() {
    stopping_ = true;
    queue_.wake();
    if (worker_.joinable()) worker_.join();
    // Disables the RECORD context and closes its connections: nothing of the keyboard is seen any more.
    record_.reset();
    // Keys still held go out before the keyboard is let go for good.
    while (replay_grab_) continue_replay();
    inserter_.reset();
    control_events_.reset();
    if (injector_) injector_->restore_all(deadlines_.longest_restore_wait);
    injector_.reset();
    typing_layout_.reset();
    layout_.reset();
    control_trap_.reset();
    control_.reset();
    queue_.clear();
    queue_.acknowledge();
    // An insertion not begun when Brevix stops is dropped with the connection.
    tasks_.clear();
    undo_.end();
    running_ = false;
}

void X11AbbreviationService::run() {
    Display* control = control_.get();
    while (!stopping_) {
        queue_.acknowledge();
        // After the acknowledgement, so that a task posted meanwhile is never left waiting.
        tasks_.run(stopping_);
        if (stopping_) break;
        while (auto event = queue_.try_pop()) {
            handle(*event);
            if (stopping_) break;
        }
        if (stopping_) break;
        control_events_->read();

        const auto now = Clock::now();
        if (ignore_until_ && now >= *ignore_until_) {
            ignore_until_.reset();
            matcher_.reset();
        }
        injector_->restore_due(now);

        if (replay_grab_ && now >= replay_deadline_) continue_replay();

        // Sleep until there is work: an observed event, a message on the control connection, or one
        // of the deadlines that exist only after an expansion.
        std::optional<Clock::time_point> deadline = ignore_until_;
        if (replay_grab_) deadline = deadline ? std::min(*deadline, replay_deadline_) : replay_deadline_;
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
            undo_.end();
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
            undo_.end();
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
        case InputEvent::Kind::kKeyPress: {
            const bool last_of_word = replay_grab_ && replayed_presses_ == 1;
            const std::uint64_t round = replay_round_;
            handle_key_press(event);
            // The word sent on has been dealt with (expanded or not): the keys after it go next.
            if (last_of_word && replay_grab_ && round == replay_round_) continue_replay();
            break;
        }
    }
}

void X11AbbreviationService::start_new_word() {
    undo_.end();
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
    const bool replayed = replayed_presses_ > 0;
    const bool more_replayed = replayed && --replayed_presses_ > 0;
    if (grabbed_elsewhere_) return;
    // The focus left and RECORD did not see where it landed: this key may be in another window.
    if (focus_left_) {
        start_new_word();
        focus_left_ = false;
        focus_top_ = None;
    }
    control_events_->read();
    // A key Brevix sent on came through the XTEST device and means what it means there.
    KeyboardLayout& reader =
        replayed && typing_layout_->base_keysyms()[event.keycode] != layout_->base_keysyms()[event.keycode]
            ? *typing_layout_
            : *layout_;
    const KeyMeaning meaning = reader.translate(event.keycode, event.state);
    if (undo_.open()) {
        constexpr unsigned kChordMask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
        const UndoChance::Key key =
            meaning.kind == KeyMeaning::Kind::kBackspace && !(event.state & kChordMask)
                ? UndoChance::Key::kPlainBackspace
            : meaning.kind == KeyMeaning::Kind::kNothing ? UndoChance::Key::kModifier
                                                         : UndoChance::Key::kOther;
        if (auto back = undo_.on_key(key); back && take_back(std::move(*back))) return;
    }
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
                if (fire->ask) {
                    // The typed word stays; what the user types next goes on as usual.
                    if (matcher_.is_current(*fire))
                        fire->ask(TypedWord{fire->erase, fire->erase_utf8_bytes, fire->typed});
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

bool X11AbbreviationService::still_wanted(const Fire& fire) const {
    return fire.generation == kInsertion || matcher_.is_current(fire);
}

void X11AbbreviationService::perform_insertion(Insertion insertion) {
    Fire fire;
    fire.erase = insertion.replaces.erase;
    fire.erase_utf8_bytes = insertion.replaces.erase_utf8_bytes;
    fire.text = std::move(insertion.text);
    fire.typed = std::move(insertion.replaces.typed);
    fire.report = std::move(insertion.on_done);
    fire.generation = kInsertion;
    perform(std::move(fire));
}

void X11AbbreviationService::perform(Fire fire) {
    const bool inserting = fire.generation == kInsertion;
    if (!still_wanted(fire)) {
        matcher_.reset();
        return;
    }
    undo_.end();
    control_events_->read();
    read_user_keyboard();
    follow_user_keymap();
    // A client holding the keyboard (a lock screen, a password prompt) is typed into in private.
    KeyboardGrab grab(control_.get());
    if (!grab.held()) {
        matcher_.reset();
        if (inserting)
            report_problem("Brevix could not put the text in: another program holds the keyboard.");
        return;
    }
    const FocusedWindow target = focused_window(control_.get());
    const AppRule rule = rules_.lookup(target.instance, target.window_class);
    const std::chrono::milliseconds repeat_delay = rule.deadlines(deadlines_).repeat_delay;
    injector_->set_repeat_delay(repeat_delay);
    Inserter::Inserted inserted;
    if (rule.method.value_or(InsertMethod::kAuto) == InsertMethod::kNever) {
        matcher_.reset();
        if (inserting)
            report_problem("The program rules keep Brevix from putting text into " + target.program() + ".");
    } else {
        inserted = inserter_->insert(fire, rule, target, grab, [&] { return still_wanted(fire); });
        if (inserted.outcome == Outcome::kStopped && inserting)
            report_problem("Brevix stopped putting the text into " + target.program() +
                           " before it was all in.");
    }
    const Outcome outcome = inserted.outcome;
    const std::size_t caret_back = inserted.caret_back;
    if (outcome == Outcome::kDone) {
        if (caret_back > 0) inserter_->move_caret_back(caret_back, target, grab);
        // After a caret moved into the text or a text that ends inside a word, what stands before the
        // caret is not a word start Brevix knows.
        if (caret_back > 0) {
            matcher_.reset();
        } else if (inserting) {
            if (is_white_space_end(fire.text)) {
                matcher_.reset();
            } else {
                matcher_.lose_track();
            }
        }
        offer_undo(fire, caret_back);
    }
    // What stands before the caret after a stopped or failed insertion is not the text; a failed paste
    // that typed the shortcut back leaves it as typed, ending in white space.
    if (outcome == Outcome::kStopped || outcome == Outcome::kFailed) matcher_.lose_track();
    if (outcome == Outcome::kRestored) matcher_.reset();
    finish_insertion(grab, repeat_delay);
    if (outcome == Outcome::kDone && fire.report) fire.report();
}

void X11AbbreviationService::finish_insertion(KeyboardGrab& grab, std::chrono::milliseconds repeat_delay) {
    const Inserter::Replayed replayed = inserter_->release_keyboard_and_replay(
        grab, repeat_delay, user_keysyms_, user_word_ends_, replay_grab_);
    // A key still down was let go before it was pressed again; that release is no sign of lost events.
    pressed_ |= replayed.down;
    replayed_presses_ = replayed.presses;
    ignore_until_ = Clock::now() + deadlines_.sentinel_timeout;
    if (replay_grab_) {
        replay_deadline_ = Clock::now() + deadlines_.replayed_word_seen;
        replay_repeat_delay_ = repeat_delay;
        ++replay_round_;
    }
}

void X11AbbreviationService::continue_replay() {
    const std::unique_ptr<KeyboardGrab> grab = std::move(replay_grab_);
    if (grab) finish_insertion(*grab, replay_repeat_delay_);
}

void X11AbbreviationService::offer_undo(const Fire& fire, std::size_t caret_back) {
    {
        std::lock_guard lock(undo_mutex_);
        if (!undo_on_) return;
    }
    undo_.offer(fire.text, caret_back, fire.typed);
}

bool X11AbbreviationService::take_back(UndoChance::TakeBack back) {
    Report undone;
    {
        std::lock_guard lock(undo_mutex_);
        if (!undo_on_) return false;
        undone = on_undone_;
    }
    control_events_->read();
    read_user_keyboard();
    follow_user_keymap();
    KeyboardGrab grab(control_.get());
    if (!grab.held()) {
        matcher_.lose_track();
        return true;
    }
    const FocusedWindow target = focused_window(control_.get());
    const AppRule rule = rules_.lookup(target.instance, target.window_class);
    const std::chrono::milliseconds repeat_delay = rule.deadlines(deadlines_).repeat_delay;
    injector_->set_repeat_delay(repeat_delay);
    const bool taken = inserter_->take_back(back, rule, grab);
    // The shortcut typed back does not expand again with the next ending key.
    matcher_.lose_track();
    finish_insertion(grab, repeat_delay);
    if (!taken) {
        report_problem("Brevix could not take the expansion back in " + target.program() + ".");
        return true;
    }
    if (undone) undone();
    return true;
}

void X11AbbreviationService::read_user_keyboard() {
    user_keysyms_ = layout_->base_keysyms();
    // The held keys are cut into words where the matcher may end a shortcut.
    const EndingKeySet ends = program_ending_keys().narrowed(matcher_.ending_keys());
    user_word_ends_ = layout_->keys_typing([&](char32_t ch) { return ends.ends(ch); });
}

void X11AbbreviationService::follow_user_keymap() {
    const std::vector<xkb_keysym_t>& user = layout_->base_keysyms();
    if (!xtest_device_ || user == typing_layout_->base_keysyms()) return;
    const auto has = [&](xkb_keysym_t keysym) {
        return std::find(user.begin(), user.end(), keysym) != user.end();
    };
    if (!has(XKB_KEY_BackSpace) || !has(XKB_KEY_Return) || !(has(XKB_KEY_Shift_L) || has(XKB_KEY_Shift_R)))
        return;
    // Else the keys Brevix sends keep XTEST's own keymap and are chosen by it.
    if (give_core_keymap(control_.get(), *xtest_device_)) {
        control_events_->drain();
        control_events_->reread_layouts();
    }
}

}  // namespace brevix::x11
