#include "win32_service.h"

#include <utility>

#include "hook_procs.h"
#include "hook_thread.h"
#include "typist.h"
#include "win_handles.h"

namespace brevix::win32 {

namespace {

constexpr char kBlockedMessage[] =
    "Brevix cannot type into this program: it runs with higher rights than Brevix. "
    "Start Brevix as administrator to expand text there.";

}  // namespace

Win32AbbreviationService::Win32AbbreviationService(Typist typist)
    : typist_(typist ? std::move(typist) : Typist(type_replacement)) {}

Win32AbbreviationService::~Win32AbbreviationService() {
    end_threads();
}

void Win32AbbreviationService::end_threads() {
    // The hooks go first, so nothing is posted to a reader that has stopped.
    hooks_.reset();
    if (reader_.joinable()) {
        PostThreadMessageW(reader_id_, WM_QUIT, 0, 0);
        reader_.join();
    }
    reader_id_ = 0;
}

Result<> Win32AbbreviationService::start() {
    if (hooks_) return {};
    if (!reader_.joinable()) {
        const UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!ready) {
            return fail("Brevix cannot watch the keyboard: no event object (error " +
                        std::to_string(GetLastError()) + ").");
        }
        reader_ = std::thread([this, event = ready.get()] { run_reader(event); });
        WaitForSingleObject(ready.get(), INFINITE);
    }
    auto hooks = std::make_unique<HookThread>(reader_id_);
    if (Result<> started = hooks->start(); !started) return started;
    hooks_ = std::move(hooks);
    return {};
}

void Win32AbbreviationService::stop() {
    end_threads();
    remove_all();
    // A later start reads Caps Lock and the focus afresh on its new reader thread.
    last_foreground_ = nullptr;
    last_focus_ = nullptr;
}

void Win32AbbreviationService::run_reader(HANDLE ready) {
    MSG msg;
    // The queue must exist before the hooks post to it.
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    reader_id_ = GetCurrentThreadId();
    // Caps Lock is read once here; from then on the hooked events keep it.
    keys_ = KeyReader();
    SetEvent(ready);
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == kKeyMessage) {
            on_key(unpack_key(msg.wParam, msg.lParam));
        } else if (msg.message == kClickMessage) {
            forget_word();
        }
    }
}

void Win32AbbreviationService::on_key(const KeyEvent& event) {
    HKL layout = nullptr;
    if (!event.is_up()) {
        const HWND foreground = GetForegroundWindow();
        const DWORD thread = GetWindowThreadProcessId(foreground, nullptr);
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        const HWND focus = (thread != 0 && GetGUIThreadInfo(thread, &info)) ? info.hwndFocus : nullptr;
        if (foreground != last_foreground_ || focus != last_focus_) {
            last_foreground_ = foreground;
            last_focus_ = focus;
            forget_word();
        }
        layout = GetKeyboardLayout(thread);
    }
    const KeyMeaning meaning = keys_.read(event, layout);
    switch (meaning.kind) {
        case KeyMeaning::Kind::kNothing:
            break;
        case KeyMeaning::Kind::kBackspace:
            matcher_.backspace();
            break;
        case KeyMeaning::Kind::kReset:
            matcher_.reset();
            break;
        case KeyMeaning::Kind::kText:
            for (char32_t ch : meaning.text) {
                if (auto fire = matcher_.type(ch)) perform(*fire);
            }
            break;
    }
}

void Win32AbbreviationService::forget_word() {
    matcher_.reset();
    keys_.forget();
}

void Win32AbbreviationService::perform(const Fire& fire) {
    if (!typist_(fire.erase, fire.text, keys_.state().held_modifiers())) {
        report_problem(kBlockedMessage);
        return;
    }
    if (fire.report) fire.report();
}

}  // namespace brevix::win32
