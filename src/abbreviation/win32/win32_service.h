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
#include "inserter.h"
#include "key_event.h"
#include "key_reader.h"

namespace brevix::win32 {

class HookThread;

// Watches the keyboard through low-level hooks and replaces registered words as they are ended.
// A reader thread of its own turns the hooked events into characters, feeds the matcher, types or
// pastes the replacements and calls the reports. While a text goes in, the user's keys are held
// back and sent after it.
class Win32AbbreviationService final : public ServiceBase {
public:
    // Types (part of) one replacement into the focused program; false when Windows inserted fewer
    // events than asked. Tests hand in their own.
    using Typist = Inserter::Typist;

    explicit Win32AbbreviationService(Typist typist = nullptr);
    ~Win32AbbreviationService() override;

    Result<> start() override;
    // Removes both hooks and ends the service's threads: while stopped, no key reaches Brevix.
    void stop() override;
    // How to insert into each program; by default the built-in per-program rules decide.
    void set_insert_choice(ChooseInsert choose);
    // The user's rules file, laid over the built-in rules at each start.
    void set_app_rules_file(const std::string& path) override;

private:
    void run_reader(HANDLE ready);
    void end_threads();
    void on_key(const KeyEvent& event);
    void forget_word();
    void perform(const Fire& fire);
    InsertChoice choice_for(const std::wstring& program);

    std::thread reader_;
    DWORD reader_id_ = 0;
    std::unique_ptr<HookThread> hooks_;
    std::atomic<bool> stopping_{false};
    std::mutex choose_mutex_;
    ChooseInsert choose_;
    std::string rules_file_;

    // Used on the reader thread only.
    KeyReader keys_;
    Inserter inserter_;
    HWND last_foreground_ = nullptr;
    HWND last_focus_ = nullptr;
};

}  // namespace brevix::win32
