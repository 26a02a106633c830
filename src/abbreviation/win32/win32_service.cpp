#include "win32_service.h"

#include <algorithm>
#include <utility>

#include "clipboard_loan.h"
#include "hook_procs.h"
#include "hook_thread.h"
#include "ime_state.h"
#include "injection_tag.h"
#include "input_batch.h"
#include "paste_wait.h"
#include "program_name.h"
#include "typist.h"
#include "win32_clipboard.h"
#include "win_handles.h"

namespace brevix::win32 {

namespace {

constexpr char kBlockedMessage[] =
    "Brevix cannot type into this program: it runs with higher rights than Brevix. "
    "Start Brevix as administrator to expand text there.";
// Texts up to this length without tabs or line breaks are typed; longer ones are pasted.
constexpr std::size_t kMostTyped = 100;
// A typed text goes out in pieces of this size, with a look for a reason to stop between them.
constexpr std::size_t kTypedPiece = 100;

HWND focus_of(HWND foreground) {
    const DWORD thread = GetWindowThreadProcessId(foreground, nullptr);
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return (thread != 0 && GetGUIThreadInfo(thread, &info)) ? info.hwndFocus : nullptr;
}

bool send_all(std::vector<INPUT> batch) {
    if (batch.empty()) return true;
    return SendInput(static_cast<UINT>(batch.size()), batch.data(), sizeof(INPUT)) == batch.size();
}

bool needs_paste(std::u32string_view text) {
    // The ending key is the user's own and is typed again as it was.
    const std::u32string_view words = text.substr(0, text.empty() ? 0 : text.size() - 1);
    return text.size() > kMostTyped || words.find_first_of(U"\t\r\n") != std::u32string_view::npos;
}

}  // namespace

std::string Win32AbbreviationService::Target::name() const {
    return program.empty() ? std::string("this program") : to_utf8(program);
}

Win32AbbreviationService::Win32AbbreviationService(Typist typist)
    : typist_(typist ? std::move(typist) : Typist(type_replacement)) {}

Win32AbbreviationService::~Win32AbbreviationService() {
    end_threads();
}

void Win32AbbreviationService::set_insert_choice(ChooseInsert choose) {
    std::lock_guard lock(choose_mutex_);
    choose_ = std::move(choose);
}

InsertChoice Win32AbbreviationService::choice_for(const std::wstring& program) {
    ChooseInsert choose;
    {
        std::lock_guard lock(choose_mutex_);
        choose = choose_;
    }
    return choose ? choose(program) : InsertChoice{};
}

void Win32AbbreviationService::end_threads() {
    stopping_ = true;
    // The hooks go first, so nothing is posted to a reader that has stopped.
    hooks_.reset();
    if (reader_.joinable()) {
        PostThreadMessageW(reader_id_, WM_QUIT, 0, 0);
        reader_.join();
    }
    reader_id_ = 0;
    hold_user_keys(false);
    stopping_ = false;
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
    told_clipboard_ = false;
    quitting_ = false;
    // The clipboard's owner window belongs to this thread, which answers its requests.
    Win32Clipboard clipboard;
    ClipboardLoan loan(clipboard, [this](std::chrono::milliseconds wait) { pump(wait); });
    clipboard.set_render([&loan](UINT format) { loan.render(format); });
    loan_ = clipboard.ready() ? &loan : nullptr;
    SetEvent(ready);
    while (!quitting_ && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == kKeyMessage) {
            on_key(unpack_key(msg.wParam, msg.lParam));
        } else if (msg.message == kClickMessage) {
            forget_word();
        } else if (msg.message == kHeldKeyMessage) {
            // Held just as an insertion ended: it goes on at once.
            take_held(unpack_key(msg.wParam, msg.lParam));
            replay_held();
        } else {
            DispatchMessageW(&msg);
        }
    }
    loan_ = nullptr;
}

void Win32AbbreviationService::on_key(const KeyEvent& event) {
    HKL layout = nullptr;
    if (!event.is_up()) {
        const HWND foreground = GetForegroundWindow();
        const HWND focus = focus_of(foreground);
        if (foreground != last_foreground_ || focus != last_focus_) {
            last_foreground_ = foreground;
            last_focus_ = focus;
            forget_word();
        }
        layout = GetKeyboardLayout(GetWindowThreadProcessId(foreground, nullptr));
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
    Target target;
    target.foreground = GetForegroundWindow();
    target.focus = focus_of(target.foreground);
    // Keys typed into a composing input method are not yet text, whatever the hook saw.
    if (ime_composing(target.focus)) {
        forget_word();
        return;
    }
    target.program = program_file_name(target.foreground);
    const InsertChoice choice = choice_for(target.program);
    if (choice.method == InsertMethod::kNever) {
        forget_word();
        return;
    }
    const bool paste = choice.method == InsertMethod::kPaste ||
                       (choice.method == InsertMethod::kAuto && needs_paste(fire.text));
    const std::vector<WORD> held_modifiers = keys_.state().held_modifiers();
    held_.clear();
    escape_ = clicked_ = typed_on_ = false;
    hold_user_keys(true);
    const Outcome outcome = paste ? paste_text(fire, target, choice.paste_key, held_modifiers)
                                  : type_text(fire, target, held_modifiers);
    hold_user_keys(false);
    // What the hook held before it let go is collected before anything is sent again.
    pump(std::chrono::milliseconds(0));
    replay_held();
    if (outcome == Outcome::kDone && fire.report) fire.report();
}

Win32AbbreviationService::Outcome Win32AbbreviationService::type_text(
    const Fire& fire, const Target& target, const std::vector<WORD>& held_modifiers) {
    const std::u32string_view text(fire.text);
    std::size_t position = 0;
    do {
        if (position > 0) {
            pump(std::chrono::milliseconds(0));
            if (should_stop(fire, target)) return Outcome::kStopped;
        }
        std::size_t length = std::min(kTypedPiece, text.size() - position);
        // "\r\n" is one line break and stays in one piece.
        if (length > 0 && position + length < text.size() && text[position + length - 1] == U'\r' &&
            text[position + length] == U'\n') {
            ++length;
        }
        if (!typist_(position == 0 ? fire.erase : 0, text.substr(position, length), held_modifiers)) {
            report_problem(kBlockedMessage);
            return Outcome::kFailed;
        }
        position += length;
    } while (position < text.size());
    return Outcome::kDone;
}

Win32AbbreviationService::Outcome Win32AbbreviationService::paste_text(
    const Fire& fire, const Target& target, PasteKey key, const std::vector<WORD>& held_modifiers) {
    const Result<> lent = loan_ ? loan_->lend(fire.text) : fail("Brevix has no window to own the clipboard.");
    if (!lent) {
        if (!told_clipboard_) {
            told_clipboard_ = true;
            report_problem("Brevix could not use the clipboard to paste: " + lent.error() +
                           " Brevix types expansions instead of pasting them until it can.");
        }
        return type_text(fire, target, held_modifiers);
    }
    loan_->expect_read();
    bool read = false;
    const bool sent = send_all(build_paste_batch(fire.erase, key, held_modifiers));
    if (sent) {
        PasteWaitSignals signals;
        signals.read = [this] { return loan_->was_read(); };
        signals.user_moved_on = [this, &target] { return user_moved_on(target); };
        signals.wait = [this](std::chrono::milliseconds wait) { pump(wait); };
        read = wait_for_read(signals);
    }
    if (const Result<> back = loan_->give_back(); !back) report_problem(back.error());
    if (!sent) {
        report_problem(kBlockedMessage);
        return Outcome::kFailed;
    }
    if (!read) {
        report_problem("Brevix could not paste into " + target.name() + ".");
        return Outcome::kFailed;
    }
    return Outcome::kDone;
}

void Win32AbbreviationService::pump(std::chrono::milliseconds wait) {
    if (wait.count() > 0) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(wait.count()), QS_ALLINPUT);
    }
    MSG msg;
    // Any look at the queue also delivers the messages other threads send, WM_RENDERFORMAT among them.
    while (PeekMessageW(&msg, nullptr, kClickMessage, kHeldKeyMessage, PM_REMOVE)) {
        if (msg.message == kClickMessage) {
            clicked_ = true;
            forget_word();
        } else {
            take_held(unpack_key(msg.wParam, msg.lParam));
        }
    }
    if (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) quitting_ = true;
}

void Win32AbbreviationService::take_held(const KeyEvent& event) {
    // Escape stops what is still to go in; it is not passed on.
    if (event.vk == VK_ESCAPE) {
        if (!event.is_up()) escape_ = true;
        return;
    }
    if (!event.is_up()) typed_on_ = true;
    held_.push_back(event);
}

void Win32AbbreviationService::replay_held() {
    if (held_.empty()) return;
    send_all(build_replay_batch(held_, kReplayTag));
    held_.clear();
}

bool Win32AbbreviationService::should_stop(const Fire& fire, const Target& target) {
    if (stopping_ || quitting_ || escape_ || clicked_ || !matcher_.is_current(fire)) return true;
    // Nothing goes into a window the user has turned to.
    const HWND foreground = GetForegroundWindow();
    return foreground != target.foreground || focus_of(foreground) != target.focus;
}

bool Win32AbbreviationService::user_moved_on(const Target& target) {
    return stopping_ || quitting_ || escape_ || clicked_ || typed_on_ || !IsWindow(target.foreground);
}

}  // namespace brevix::win32
