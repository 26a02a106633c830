#pragma once
#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "abbreviation/matcher.h"
#include "abbreviation/service.h"
#include "key_reader.h"

namespace brevix::win32 {

class HookThread;

// Watches the keyboard through low-level hooks and replaces registered words as they are ended.
// A reader thread of its own turns the hooked events into characters, feeds the matcher, types the
// replacements and calls the reports.
class Win32AbbreviationService final : public AbbreviationService {
public:
    Win32AbbreviationService();
    ~Win32AbbreviationService() override;

    bool start(std::string& error) override;
    void register_abbreviation(std::u32string shortcut, Replacement text, Report on_expanded) override;
    void remove_all() override;
    void set_problem_report(Problem report) override;

private:
    void run_reader(HANDLE ready);
    void on_key(const KeyEvent& event);
    void forget_word();
    void perform(const Fire& fire);
    void report_problem(const std::string& description);

    Matcher matcher_;
    std::mutex problem_mutex_;
    Problem problem_;
    std::thread reader_;
    DWORD reader_id_ = 0;
    std::unique_ptr<HookThread> hooks_;

    // Used on the reader thread only.
    KeyReader keys_;
    HWND last_foreground_ = nullptr;
    HWND last_focus_ = nullptr;
};

}  // namespace brevix::win32
