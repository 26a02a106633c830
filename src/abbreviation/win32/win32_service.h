#pragma once
#include <windows.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "abbreviation/service_base.h"
#include "key_reader.h"

namespace brevix::win32 {

class HookThread;

// Watches the keyboard through low-level hooks and replaces registered words as they are ended.
// A reader thread of its own turns the hooked events into characters, feeds the matcher, types the
// replacements and calls the reports.
class Win32AbbreviationService final : public ServiceBase {
public:
    // Types one replacement into the focused program; false when Windows inserted fewer events than
    // asked. Tests hand in their own.
    using Typist = std::function<bool(std::size_t erase, std::u32string_view text,
                                      const std::vector<WORD>& held_modifiers)>;

    explicit Win32AbbreviationService(Typist typist = nullptr);
    ~Win32AbbreviationService() override;

    Result<> start() override;
    // Removes both hooks and ends the service's threads: while stopped, no key reaches Brevix.
    void stop() override;

private:
    void run_reader(HANDLE ready);
    void end_threads();
    void on_key(const KeyEvent& event);
    void forget_word();
    void perform(const Fire& fire);

    Typist typist_;
    std::thread reader_;
    DWORD reader_id_ = 0;
    std::unique_ptr<HookThread> hooks_;

    // Used on the reader thread only.
    KeyReader keys_;
    HWND last_foreground_ = nullptr;
    HWND last_focus_ = nullptr;
};

}  // namespace brevix::win32
