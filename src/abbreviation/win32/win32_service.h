#pragma once
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "abbreviation/service_base.h"
#include "abbreviation/undo_chance.h"
#include "insert_choice.h"
#include "inserter.h"
#include "key_event.h"
#include "key_reader.h"

namespace brevix::win32 {

class Clipboard;
class HookThread;

// Watches the keyboard through low-level hooks and replaces registered words as they are ended.
// A reader thread of its own turns the hooked events into characters, feeds the matcher, types or
// pastes the replacements and calls the reports. While a text goes in, the user's keys are held
// back and sent after it. An insertion asked for while the keyboard is not watched starts the reader
// thread alone, without the hooks.
class Win32AbbreviationService final : public ServiceBase {
public:
    // Types (part of) one replacement into the focused program; false when Windows inserted fewer
    // events than asked. Tests hand in their own.
    using Typist = Inserter::Typist;

    explicit Win32AbbreviationService(Typist typist = nullptr);
    ~Win32AbbreviationService() override;

    Result<> start() override;
    // Removes both hooks and ends the service's threads: while stopped, no key reaches Brevix.
    // Insertions not yet begun are dropped.
    void stop() override;
    Result<> insert(Insertion insertion) override;
    void set_undo(bool on, Report on_undone) override;
    // How to insert into each program; by default the built-in per-program rules decide.
    void set_insert_choice(ChooseInsert choose);
    // The user's rules file, laid over the built-in rules at each start.
    void set_app_rules_file(const std::string& path) override;

private:
    // One text on its way in, its marks not yet resolved.
    struct Putting {
        std::u32string_view text;
        std::size_t erase = 0;
        // What `erase` takes out, the shortcut as typed with its ending key; typed back by undo.
        std::u32string_view typed;
        // The matcher saw the text go in, as it does an expansion's.
        bool seen_by_matcher = false;
        std::function<bool()> still_wanted;
    };

    Result<> start_reader();
    Result<> queue(Insertion insertion);
    void load_rules();
    void run_reader(HANDLE ready);
    void end_threads();
    // Whether the keys held after the word this key ended are to go on now: nothing was put in for
    // it, which would have let them go already.
    bool on_key(const KeyEvent& event);
    // The keys that end a shortcut in the focused program.
    EndingKeySet ending_keys() const;
    std::size_t held_word_end(const std::vector<KeyEvent>& held) const;
    void forget_word();
    // Whether a text was put in (or tried).
    bool perform(const Fire& fire);
    void insert_pending();
    void insert_now(Insertion& insertion);
    Inserter::Outcome put_in(const Putting& put, const InsertTarget& target, const InsertChoice& choice);
    void on_undo_key(const KeyEvent& backspace);
    InsertChoice choice_for(const std::wstring& program);

    std::thread reader_;
    std::atomic<DWORD> reader_id_{0};
    std::unique_ptr<HookThread> hooks_;
    std::atomic<bool> stopping_{false};
    std::mutex choose_mutex_;
    ChooseInsert choose_;
    std::string rules_file_;
    // Held by start, stop and insert, which may come from different threads.
    std::mutex lifecycle_mutex_;
    std::mutex pending_mutex_;
    std::deque<Insertion> pending_;
    std::atomic<bool> undo_on_{false};
    std::mutex undo_mutex_;
    Report on_undone_;

    // Used on the reader thread only.
    KeyReader keys_;
    Inserter inserter_;
    HWND last_foreground_ = nullptr;
    HWND last_focus_ = nullptr;
    // The rule's ending keys for the program of last_foreground_.
    EndingKeySet program_ends_ = EndingKeySet::any();
    Clipboard* clipboard_ = nullptr;
    // The hook holds the Backspace back, so all of the text is still there to take out.
    UndoChance undo_{UndoChance::Backspace::kHeld};
    HWND undo_foreground_ = nullptr;
    HWND undo_focus_ = nullptr;
};

}  // namespace brevix::win32
