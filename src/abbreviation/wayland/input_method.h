#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "abbreviation/matcher.h"
#include "base/result.h"
#include "held_keys.h"
#include "key_translator.h"
#include "virtual_keyboard.h"
#include "wayland_globals.h"
#include "wayland_handles.h"

namespace brevix::wayland {

// One connection to the compositor as its input method: the keyboard grab reads every key the user
// types, each is passed on at once through Brevix's virtual keyboard with the user's keymap, and
// while a program's text field has the input method (between activate and deactivate) the typed
// characters go to the matcher. A fired shortcut is erased (delete_surrounding_text where the program
// reports its text, else Backspaces) and its text committed; then the ending key goes on. Keys typed
// while the text is being taken in wait for it, then go through the matcher in order, so that a
// shortcut among them expands too.
class InputMethodSession final {
public:
    using Problem = std::function<void(const std::string&)>;

    // Fails with a reason a user can read: no compositor, the protocols missing, or the
    // compositor's one input-method slot taken by another input method.
    static Result<std::unique_ptr<InputMethodSession>> open(Matcher& matcher, Problem problem);
    ~InputMethodSession();
    InputMethodSession(const InputMethodSession&) = delete;
    InputMethodSession& operator=(const InputMethodSession&) = delete;

    // Handles the compositor's events until `stopping` is set and `wake_fd` becomes readable, or the
    // connection ends.
    void run(int wake_fd, const std::atomic<bool>& stopping);

private:
    struct Pending {
        bool active = false;
        bool surrounding = false;
    };

    InputMethodSession(Matcher& matcher, Problem problem);

    static const zwp_input_method_v2_listener kInputMethodListener;
    static const zwp_input_method_keyboard_grab_v2_listener kGrabListener;
    static void on_activate(void* data, zwp_input_method_v2*);
    static void on_deactivate(void* data, zwp_input_method_v2*);
    static void on_surrounding_text(void* data, zwp_input_method_v2*, const char*, std::uint32_t,
                                    std::uint32_t);
    static void on_text_change_cause(void*, zwp_input_method_v2*, std::uint32_t) {}
    static void on_content_type(void*, zwp_input_method_v2*, std::uint32_t, std::uint32_t) {}
    static void on_done(void* data, zwp_input_method_v2*);
    static void on_unavailable(void* data, zwp_input_method_v2*);
    static void on_keymap(void* data, zwp_input_method_keyboard_grab_v2*, std::uint32_t format,
                          std::int32_t fd, std::uint32_t size);
    static void on_key(void* data, zwp_input_method_keyboard_grab_v2*, std::uint32_t serial,
                       std::uint32_t time, std::uint32_t key, std::uint32_t state);
    static void on_modifiers(void* data, zwp_input_method_keyboard_grab_v2*, std::uint32_t serial,
                             std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                             std::uint32_t group);
    static void on_repeat_info(void* data, zwp_input_method_keyboard_grab_v2*, std::int32_t rate,
                               std::int32_t delay);

    void take_keymap(std::uint32_t format, UniqueFd fd, std::uint32_t size);
    void use_keymap(const std::string& text);
    // Holds the event while a text is being taken in, else handles it.
    void arrive(const HeldKeys::Event& event);
    void handle(const HeldKeys::Event& event);
    void handle_press(std::uint32_t time, std::uint32_t key);
    // Ends the wait for a text when the program answered it or took too long, and lets the held
    // keys go on until one of them fires a shortcut.
    void settle_held();
    // Passes the held keys on unread, when Brevix lets the keyboard go.
    void pass_held_unread();
    // Programs repeat a held key themselves, unseen here: once a key was held that long, what stands
    // before the caret is not known.
    void forget_word_if_repeated(std::chrono::steady_clock::time_point now);
    void perform(const Fire& fire, std::uint32_t time, std::uint32_t key);
    bool erase_with_backspaces(std::size_t count, std::uint32_t time);
    void commit(std::string text, std::size_t delete_bytes);
    // Lets the keyboard go: keys reach programs directly again.
    void release();
    void lost(const std::string& why);

    Matcher& matcher_;
    Problem problem_;
    DisplayHandle display_;
    XkbContext context_;
    Globals globals_;
    InputMethodHandle input_method_;
    std::unique_ptr<VirtualKeyboard> keyboard_;
    KeyboardGrabHandle grab_;
    std::unique_ptr<KeyTranslator> layout_;
    std::unique_ptr<KeyTranslator> backspace_layout_;
    std::uint32_t modifiers_[4] = {};
    // Keys held down, with when their press came (the events' own times are the sending keyboard's,
    // which a virtual keyboard may not advance); and after how long a held key repeats (0: never).
    std::unordered_map<std::uint32_t, std::chrono::steady_clock::time_point> held_;
    std::chrono::milliseconds repeat_delay_{0};
    HeldKeys waiting_keys_;

    // Set once open() has succeeded: from then on a lost input method is a problem to report.
    bool opened_ = false;
    bool unavailable_ = false;
    Pending pending_;
    bool active_ = false;
    bool surrounding_ = false;
    std::uint32_t done_count_ = 0;
    std::chrono::steady_clock::time_point last_done_{};
};

}  // namespace brevix::wayland
