/*
 * Acts as the session's Wayland input method: it grabs the keyboard, passes keys on through a
 * virtual keyboard and feeds their characters to the matcher, whose fired shortcuts are erased and
 * replaced by committed text. Grab events become HeldKeys events, which arrive handles at once or
 * holds back while a commit is under way. State reported by the program is staged by the callbacks
 * and takes effect in on_done. A session comes from open; run then reads and dispatches events,
 * resumes the virtual keyboard and settles the held keys, round after round.
 */
#include "input_method.h"

#include <poll.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "abbreviation/utf8.h"

namespace brevix::wayland {

namespace {

using Clock = std::chrono::steady_clock;

// A Wayland message holds at most 4096 bytes, so a long text is committed in pieces.
constexpr std::size_t kMostBytesPerCommit = 2000;
// A program drops a committed text when it has sent an update of its own (it enabled its input
// method again, moved its cursor) that the compositor had not yet passed on: foot does. So the text
// waits until the program's updates have been quiet this long...
constexpr auto kQuietBeforeCommit = std::chrono::milliseconds(40);
// ...but never longer than this.
constexpr auto kLongestWaitBeforeCommit = std::chrono::milliseconds(300);
// How often the wait looks again when nothing else happens.
constexpr int kGateSliceMs = 5;

// Used both by open, when the place is taken from the start, and by on_unavailable, when it is
// lost during the run.
std::string unavailable_text() {
    return "Another input method (such as fcitx5 or IBus) is running in this Wayland session, and the "
           "compositor lets only one program be the input method. Brevix cannot watch typing in Wayland "
           "programs while it runs.";
}

// Where a piece of at most `most` bytes ends without cutting a character in two.
std::size_t piece_end(const std::string& text, std::size_t start, std::size_t most) {
    // With `most` 2000 and a three-byte character at bytes 1999 to 2001, the end moves from 2000
    // back to 1999, and the character goes whole into the next piece. As a character has at most
    // four bytes, a piece of 2000 is never empty while text remains, which the loop in commit
    // relies on to advance.
    std::size_t end = std::min(text.size(), start + most);
    while (end > start && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return end;
}

}  // namespace

// The entries are positional and must stay in the order of the protocol's events. libwayland keeps
// a pointer to the table, not a copy, hence the static storage.
const zwp_input_method_v2_listener InputMethodSession::kInputMethodListener = {
    &InputMethodSession::on_activate,         &InputMethodSession::on_deactivate,
    &InputMethodSession::on_surrounding_text, &InputMethodSession::on_text_change_cause,
    &InputMethodSession::on_content_type,     &InputMethodSession::on_done,
    &InputMethodSession::on_unavailable,
};

const zwp_input_method_keyboard_grab_v2_listener InputMethodSession::kGrabListener = {
    &InputMethodSession::on_keymap,
    &InputMethodSession::on_key,
    &InputMethodSession::on_modifiers,
    &InputMethodSession::on_repeat_info,
};

// The matcher is held by reference and still reset in the destructor, so it must outlive the
// session.
InputMethodSession::InputMethodSession(Matcher& matcher, Problem problem)
    : matcher_(matcher), problem_(std::move(problem)) {}

// Builds the session step by step; an early return destroys the half-built one, whose destructor
// copes with members still empty. opened_ is set last, so until then the destructor skips finish
// and on_unavailable stays silent, leaving the message to the result returned here.
Result<std::unique_ptr<InputMethodSession>> InputMethodSession::open(Matcher& matcher, Problem problem) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    // Checked first because libwayland falls back to a default socket name when the variable is
    // unset.
    if (!name || !*name) return fail("This is not a Wayland session (WAYLAND_DISPLAY is not set).");
    std::unique_ptr<InputMethodSession> session(new InputMethodSession(matcher, std::move(problem)));
    session->display_.reset(wl_display_connect(nullptr));
    wl_display* display = session->display_.get();
    if (!display)
        return fail("Cannot connect to the Wayland compositor \"" + std::string(name) +
                    "\", so typed shortcuts cannot be watched in Wayland programs.");
    session->context_.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!session->context_) return fail("The keyboard layout library could not be started.");
    Result<Globals> globals = bind_globals(display);
    if (!globals) return fail(globals.error());
    session->globals_ = std::move(*globals);
    if (!session->globals_.complete()) return fail(missing_protocols_text(session->globals_));

    session->input_method_.reset(zwp_input_method_manager_v2_get_input_method(
        session->globals_.input_method_manager.get(), session->globals_.seat.get()));
    // The raw pointer given to the callbacks stays good when the unique_ptr is returned, since the
    // object itself does not move.
    zwp_input_method_v2_add_listener(session->input_method_.get(), &kInputMethodListener, session.get());
    session->keyboard_ = std::make_unique<VirtualKeyboard>(
        display, session->globals_.virtual_keyboard_manager.get(), session->globals_.seat.get());
    session->grab_.reset(zwp_input_method_v2_grab_keyboard(session->input_method_.get()));
    zwp_input_method_keyboard_grab_v2_add_listener(session->grab_.get(), &kGrabListener, session.get());
    // Lets the compositor answer the requests above. A seat that already has an input method is no
    // connection error but an event, which sets unavailable_ during this round trip.
    if (wl_display_roundtrip(display) < 0)
        return fail("The Wayland compositor refused Brevix as its input method.");
    if (session->unavailable_) return fail(unavailable_text());
    session->opened_ = true;
    return session;
}

// Held keys go out first, while the virtual keyboard still exists; the second pass inside release
// then finds none. The protocol objects are let go before the connection they belong to.
InputMethodSession::~InputMethodSession() {
    pass_held_unread();
    if (keyboard_ && opened_) keyboard_->finish();
    release();
    keyboard_.reset();
    globals_ = Globals{};
    // Requests still buffered (the releases above) reach the compositor before the connection ends.
    if (display_) wl_display_flush(display_.get());
}

// May run twice, from on_unavailable and again from the destructor. Afterwards active_ is false,
// so key presses pass without reaching the matcher, and a commit still queued finds no input
// method and sends nothing.
void InputMethodSession::release() {
    pass_held_unread();
    grab_.reset();
    input_method_.reset();
    active_ = false;
    matcher_.reset();
}

void InputMethodSession::lost(const std::string& why) {
    if (problem_) problem_(why);
}

// Loops on the calling thread until `stopping` is set or the connection fails. The flag is looked
// at once a round, so whoever sets it must also make wake_fd readable to end an idle poll.
void InputMethodSession::run(int wake_fd, const std::atomic<bool>& stopping) {
    wl_display* display = display_.get();
    while (!stopping) {
        // prepare_read refuses while events are queued; they are dispatched first, or poll could
        // sleep over them. Once it succeeds, each way on must either read or cancel.
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                lost(
                    "The connection to the Wayland compositor was lost: Brevix no longer expands shortcuts "
                    "in Wayland programs.");
                return;
            }
        }
        // EAGAIN means the socket takes no more for now; the rest stays buffered for a later
        // flush.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            lost(
                "The connection to the Wayland compositor was lost: Brevix no longer expands shortcuts in "
                "Wayland programs.");
            return;
        }
        pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {wake_fd, POLLIN, 0}};
        // A gate or a held key can come due by time alone, with no event to end the poll, so the
        // wait is cut into short slices.
        const bool waiting = keyboard_->gated() || waiting_keys_.holding();
        if (poll(fds, 2, waiting ? kGateSliceMs : -1) < 0 && errno != EINTR) {
            wl_display_cancel_read(display);
            return;
        }
        // Errors and hang-ups count too: the read then fails and the loss is reported. After an
        // interrupted poll revents is still 0, so the read is cancelled and the round goes on.
        if (fds[0].revents) {
            if (wl_display_read_events(display) < 0) {
                lost(
                    "The connection to the Wayland compositor was lost: Brevix no longer expands shortcuts "
                    "in Wayland programs.");
                return;
            }
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0) {
            lost(
                "The connection to the Wayland compositor was lost: Brevix no longer expands shortcuts in "
                "Wayland programs.");
            return;
        }
        // Held keys cannot settle before the commit is marked as sent, so the virtual keyboard
        // gets its turn first.
        keyboard_->resume();
        settle_held();
    }
}

// Only stages the change, as the protocol asks: active_ and surrounding_ keep their values until
// done arrives.
void InputMethodSession::on_activate(void* data, zwp_input_method_v2*) {
    auto* self = static_cast<InputMethodSession*>(data);
    // The state a program reports begins anew with each activation.
    self->pending_ = Pending{true, false};
}

void InputMethodSession::on_deactivate(void* data, zwp_input_method_v2*) {
    static_cast<InputMethodSession*>(data)->pending_ = Pending{};
}

void InputMethodSession::on_surrounding_text(void* data, zwp_input_method_v2*, const char*, std::uint32_t,
                                             std::uint32_t) {
    // Only whether the program reports its text matters; the text itself is never kept.
    static_cast<InputMethodSession*>(data)->pending_.surrounding = true;
}

// Puts the staged state in force. The count serves as the serial a commit must carry and as the
// sign that the program answered one; the time tells the gate in commit how long the program has
// been quiet.
void InputMethodSession::on_done(void* data, zwp_input_method_v2*) {
    auto* self = static_cast<InputMethodSession*>(data);
    ++self->done_count_;
    self->last_done_ = Clock::now();
    if (self->pending_.active != self->active_) {
        // Another text field, or none: a new word.
        self->matcher_.reset();
        if (self->layout_) self->layout_->reset_compose();
    }
    self->active_ = self->pending_.active;
    self->surrounding_ = self->pending_.surrounding;
    self->settle_held();
}

// Reports only a place lost in a running session. While opening, open returns the message itself,
// and a repeated event says nothing.
void InputMethodSession::on_unavailable(void* data, zwp_input_method_v2*) {
    auto* self = static_cast<InputMethodSession*>(data);
    const bool was_running = self->opened_ && !self->unavailable_;
    self->unavailable_ = true;
    self->release();
    if (was_running) self->lost(unavailable_text());
}

// The received descriptor belongs to this side, so it gets an owner at once, before take_keymap
// can return early.
void InputMethodSession::on_keymap(void* data, zwp_input_method_keyboard_grab_v2*, std::uint32_t format,
                                   std::int32_t fd, std::uint32_t size) {
    static_cast<InputMethodSession*>(data)->take_keymap(format, UniqueFd(fd), size);
}

void InputMethodSession::take_keymap(std::uint32_t format, UniqueFd fd, std::uint32_t size) {
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) return;
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (mapped == MAP_FAILED) {
        lost("The keyboard layout could not be read from the Wayland compositor.");
        return;
    }
    const auto* bytes = static_cast<const char*>(mapped);
    // The text is copied out of the mapping, because the event may wait among the held keys long
    // after munmap. strnlen stops at the terminator, or at `size` if there is none.
    HeldKeys::Event event;
    event.kind = HeldKeys::Event::Kind::kKeymap;
    event.keymap.assign(bytes, strnlen(bytes, size));
    event.arrived = Clock::now();
    munmap(mapped, size);
    arrive(event);
}

// A keymap that cannot be read leaves the previous layout in use.
void InputMethodSession::use_keymap(const std::string& text) {
    std::unique_ptr<KeyTranslator> layout = KeyTranslator::from_keymap(context_.get(), text);
    if (!layout) {
        lost("The keyboard layout sent by the Wayland compositor could not be read.");
        return;
    }
    // The last known modifiers go into the new layout before it takes over, so a Shift held across
    // the change still counts.
    layout->set_modifiers(modifiers_[0], modifiers_[1], modifiers_[2], modifiers_[3]);
    layout_ = std::move(layout);
    if (Result<> set = keyboard_->set_keymap(layout_->text()); !set) lost(set.error());
}

void InputMethodSession::on_modifiers(void* data, zwp_input_method_keyboard_grab_v2*, std::uint32_t,
                                      std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                                      std::uint32_t group) {
    HeldKeys::Event event;
    event.kind = HeldKeys::Event::Kind::kModifiers;
    event.modifiers[0] = depressed;
    event.modifiers[1] = latched;
    event.modifiers[2] = locked;
    event.modifiers[3] = group;
    event.arrived = Clock::now();
    static_cast<InputMethodSession*>(data)->arrive(event);
}

// A rate or delay of zero or less is stored as 0, which forget_word_if_repeated takes as no
// repeating.
void InputMethodSession::on_repeat_info(void* data, zwp_input_method_keyboard_grab_v2*, std::int32_t rate,
                                        std::int32_t delay) {
    static_cast<InputMethodSession*>(data)->repeat_delay_ =
        std::chrono::milliseconds(rate > 0 && delay > 0 ? delay : 0);
}

// Wayland programs repeat a held key themselves and the grab does not show it, so once a key has
// been down for the delay the matcher's word may differ from the text in the field. With a delay
// of 600 ms, a key pressed at 0 and released at 700 drops the word. handle calls this before it
// updates held_, so the key being released is still counted.
void InputMethodSession::forget_word_if_repeated(Clock::time_point now) {
    if (repeat_delay_.count() == 0) return;
    for (const auto& [key, pressed] : held_) {
        if (now - pressed >= repeat_delay_) {
            matcher_.reset();
            return;
        }
    }
}

void InputMethodSession::on_key(void* data, zwp_input_method_keyboard_grab_v2*, std::uint32_t,
                                std::uint32_t time, std::uint32_t key, std::uint32_t state) {
    auto* self = static_cast<InputMethodSession*>(data);
    // Keys come only after a keymap; without one there is nothing to pass them on with.
    if (!self->layout_ || !self->keyboard_->has_keymap()) return;
    HeldKeys::Event event;
    event.time = time;
    event.key = key;
    event.pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    event.arrived = Clock::now();
    self->arrive(event);
}

// Older events still in the queue hold a new one back even when no wait is on, so that it cannot
// overtake them.
void InputMethodSession::arrive(const HeldKeys::Event& event) {
    if (waiting_keys_.holding() || !waiting_keys_.empty()) {
        waiting_keys_.hold(event);
        return;
    }
    handle(event);
}

// Takes events straight from arrive or later from the held queue, and so uses event.arrived, not
// the current time, to judge how long keys were down.
void InputMethodSession::handle(const HeldKeys::Event& event) {
    if (event.kind == HeldKeys::Event::Kind::kKeymap) {
        use_keymap(event.keymap);
        return;
    }
    if (event.kind == HeldKeys::Event::Kind::kModifiers) {
        const std::uint32_t* m = event.modifiers;
        // Kept even while there is no layout yet: use_keymap applies them to the one that comes.
        std::copy(m, m + 4, modifiers_);
        if (layout_) layout_->set_modifiers(m[0], m[1], m[2], m[3]);
        if (keyboard_->has_keymap()) keyboard_->modifiers(m[0], m[1], m[2], m[3]);
        return;
    }
    forget_word_if_repeated(event.arrived);
    if (event.pressed) {
        held_[event.key] = event.arrived;
        handle_press(event.time, event.key);
    } else {
        held_.erase(event.key);
        // Releases go on without the matcher, whose words are built from presses.
        keyboard_->key(event.time, event.key, false);
    }
}

// Called from on_done, when the program may have answered, and from run, when the patience may
// have run out.
void InputMethodSession::settle_held() {
    if (!waiting_keys_.settle(done_count_, Clock::now())) return;
    // A shortcut among the held keys starts a new wait; the keys after it go on when that ends.
    while (std::optional<HeldKeys::Event> event = waiting_keys_.next()) handle(*event);
}

// Ends the wait for good. Key events skip the matcher, so no shortcut fires and starts a new wait
// while the input method goes away; modifiers and keymaps take their usual way, so the keys after
// them go out under the right state.
void InputMethodSession::pass_held_unread() {
    if (!keyboard_) return;
    for (const HeldKeys::Event& event : waiting_keys_.take_all()) {
        if (event.kind != HeldKeys::Event::Kind::kKey) {
            handle(event);
            continue;
        }
        if (event.pressed) {
            held_[event.key] = event.arrived;
        } else {
            held_.erase(event.key);
        }
        keyboard_->key(event.time, event.key, event.pressed);
    }
}

// Feeds the matcher before the key is passed on, so that an ending key can be kept back until the
// replacement has gone in.
void InputMethodSession::handle_press(std::uint32_t time, std::uint32_t key) {
    // Keys typed outside a text field that takes input methods (or into X11 programs) only pass.
    if (!active_) {
        keyboard_->key(time, key, true);
        return;
    }
    const KeyMeaning meaning = layout_->translate(key);
    switch (meaning.kind) {
        case KeyMeaning::Kind::kText:
            for (const char32_t ch : meaning.text) {
                // perform sends the key itself, hence the return; falling through would send it
                // twice. Characters of the same key after the firing one are not fed to the
                // matcher.
                if (std::optional<Fire> fire = matcher_.type(ch)) {
                    perform(*fire, time, key);
                    return;
                }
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
    keyboard_->key(time, key, true);
}

// Replaces a fired shortcut: checks that it is still current, erases it by one of two ways,
// commits the text and then sends the ending key. The counts in `fire` include that key: for "btw"
// and Space, erase is 4 and three characters are taken out.
void InputMethodSession::perform(const Fire& fire, std::uint32_t time, std::uint32_t key) {
    // The ending key has not reached the program yet: it follows the text, as the user's own key.
    const std::size_t shortcut_length = fire.erase > 0 ? fire.erase - 1 : 0;
    // One byte is enough, since the ending keys are ASCII characters.
    const std::size_t shortcut_bytes = fire.erase_utf8_bytes > 0 ? fire.erase_utf8_bytes - 1 : 0;
    // A fire that is no longer current leaves the shortcut as typed; the key passes and a new word
    // begins.
    if (!matcher_.is_current(fire)) {
        matcher_.reset();
        keyboard_->key(time, key, true);
        return;
    }
    // The last character is the ending key, left out here because it goes as a key press below.
    const std::u32string_view replacement(fire.text.data(), fire.text.empty() ? 0 : fire.text.size() - 1);
    bool erased = true;
    std::size_t delete_bytes = 0;
    // A program that reports its text can delete the shortcut in the same commit that brings the
    // replacement. Others get real Backspace presses beforehand.
    if (surrounding_) {
        delete_bytes = shortcut_bytes;
    } else {
        erased = erase_with_backspaces(shortcut_length, time);
    }
    if (erased) commit(utf8_of(replacement), delete_bytes);
    // Sent even when erasing failed, so the user's key is not lost; the shortcut then stays, and
    // no expansion is reported.
    keyboard_->key(time, key, true);
    if (erased && fire.report) fire.report();
}

// Presses and releases Backspace `count` times on the virtual keyboard. False means that none was
// pressed, and the caller must then not commit, or the text would stand beside the shortcut.
bool InputMethodSession::erase_with_backspaces(std::size_t count, std::uint32_t time) {
    if (count == 0) return true;
    const KeyTranslator* keys = layout_.get();
    std::optional<std::uint32_t> backspace = keys->backspace_key();
    if (!backspace) {
        // A keymap made for one program's typing (wtype, an on-screen keyboard) may lack Backspace.
        if (!backspace_layout_) backspace_layout_ = KeyTranslator::default_layout(context_.get());
        keys = backspace_layout_.get();
        backspace = keys ? keys->backspace_key() : std::nullopt;
    }
    if (!backspace) {
        matcher_.reset();
        lost("Brevix could not erase a shortcut: the keyboard layout has no Backspace key.");
        return false;
    }
    if (Result<> set = keyboard_->set_keymap(keys->text()); !set) {
        lost(set.error());
        return false;
    }
    // Held Shift or Caps Lock must not change what Backspace does in the program.
    keyboard_->modifiers(0, 0, 0, 0);
    for (std::size_t i = 0; i < count; ++i) {
        keyboard_->key(time, *backspace, true);
        keyboard_->key(time, *backspace, false);
    }
    // The user's layout returns before the modifiers and the ending key, whose code has its
    // meaning there. A failure is only reported, as the shortcut is already erased.
    if (keys != layout_.get()) {
        if (Result<> set = keyboard_->set_keymap(layout_->text()); !set) lost(set.error());
    }
    keyboard_->modifiers(modifiers_[0], modifiers_[1], modifiers_[2], modifiers_[3]);
    return true;
}

// Queues the text behind a gate on the virtual keyboard and returns at once; the sending happens
// in the action given to `then`. Keys that arrive from now on are held until settle_held lets them
// go.
void InputMethodSession::commit(std::string text, std::size_t delete_bytes) {
    waiting_keys_.start();
    // The wait starts when what goes before (the Backspaces, a keymap) has been sent.
    auto reached = std::make_shared<std::optional<Clock::time_point>>();
    // Asked again until it says yes. If the gate is reached at 0 ms and the last done came at 30,
    // it opens at about 70; a program that sends updates every 20 ms is waited for until 300. The
    // start time is shared, so copies of the lambda agree on it.
    keyboard_->gate([this, reached] {
        const Clock::time_point now = Clock::now();
        if (!*reached) *reached = now;
        const Clock::time_point since = **reached;
        if (now - since >= kLongestWaitBeforeCommit) return true;
        return now - since >= kQuietBeforeCommit && now - last_done_ >= kQuietBeforeCommit;
    });
    keyboard_->then([this, text = std::move(text), delete_bytes] {
        // Marked before the input method is looked at: if that is gone, the held keys still come
        // free once the patience runs out.
        waiting_keys_.sent(done_count_, Clock::now());
        zwp_input_method_v2* input_method = input_method_.get();
        if (!input_method) return;
        std::size_t start = 0;
        bool first = true;
        // Runs once even for an empty text, so that the shortcut is still deleted. 4500 bytes of
        // ASCII go as 2000, 2000 and 500, the deletion with the first piece alone.
        while (first || start < text.size()) {
            const std::size_t end = piece_end(text, start, kMostBytesPerCommit);
            if (first && delete_bytes > 0)
                zwp_input_method_v2_delete_surrounding_text(input_method,
                                                            static_cast<std::uint32_t>(delete_bytes), 0);
            zwp_input_method_v2_commit_string(input_method, text.substr(start, end - start).c_str());
            // The count is read at sending time, not when the commit was queued: the protocol
            // wants the number of done events received so far.
            zwp_input_method_v2_commit(input_method, done_count_);
            first = false;
            start = end;
        }
    });
}

}  // namespace brevix::wayland
