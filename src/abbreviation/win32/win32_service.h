#pragma once
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "abbreviation/service_base.h"
#include "insert_choice.h"
#include "key_event.h"
#include "key_reader.h"

namespace brevix::win32 {

class ClipboardLoan;
class HookThread;

// Watches the keyboard through low-level hooks and replaces registered words as they are ended.
// A reader thread of its own turns the hooked events into characters, feeds the matcher, types or
// pastes the replacements and calls the reports. While a text goes in, the user's keys are held
// back and sent after it.
class Win32AbbreviationService final : public ServiceBase {
public:
    // Types (part of) one replacement into the focused program; false when Windows inserted fewer
    // events than asked. Tests hand in their own.
    using Typist = std::function<bool(std::size_t erase, std::u32string_view text,
                                      const std::vector<WORD>& held_modifiers)>;

    explicit Win32AbbreviationService(Typist typist = nullptr);
    ~Win32AbbreviationService() override;

    Result<> start() override;
    // Removes both hooks and ends the service's threads: while stopped, no key reaches Brevix.
    void stop() override;
    // How to insert into each program; without one, every program gets the defaults.
    void set_insert_choice(ChooseInsert choose);

private:
    enum class Outcome { kDone, kStopped, kFailed };
    // The window that was typed into when the shortcut ended.
    struct Target {
        HWND foreground = nullptr;
        HWND focus = nullptr;
        std::wstring program;
        std::string name() const;
    };

    void run_reader(HANDLE ready);
    void end_threads();
    void on_key(const KeyEvent& event);
    void forget_word();
    void perform(const Fire& fire);
    Outcome type_text(const Fire& fire, const Target& target, const std::vector<WORD>& held_modifiers);
    Outcome paste_text(const Fire& fire, const Target& target, PasteKey key,
                       const std::vector<WORD>& held_modifiers);
    InsertChoice choice_for(const std::wstring& program);

    // While a text goes in: the reader's messages are read here, the user's keys collected.
    void pump(std::chrono::milliseconds wait);
    void take_held(const KeyEvent& event);
    void replay_held();
    bool should_stop(const Fire& fire, const Target& target);
    bool user_moved_on(const Target& target);

    Typist typist_;
    std::thread reader_;
    DWORD reader_id_ = 0;
    std::unique_ptr<HookThread> hooks_;
    std::atomic<bool> stopping_{false};
    std::mutex choose_mutex_;
    ChooseInsert choose_;

    // Used on the reader thread only.
    KeyReader keys_;
    HWND last_foreground_ = nullptr;
    HWND last_focus_ = nullptr;
    ClipboardLoan* loan_ = nullptr;
    bool told_clipboard_ = false;
    std::vector<KeyEvent> held_;
    bool escape_ = false;
    bool clicked_ = false;
    bool typed_on_ = false;
    bool quitting_ = false;
};

}  // namespace brevix::win32
