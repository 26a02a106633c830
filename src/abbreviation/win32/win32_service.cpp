#include "win32_service.h"

#include <utility>

#include "clipboard_loan.h"
#include "hook_procs.h"
#include "hook_thread.h"
#include "ime_state.h"
#include "program_rules.h"
#include "typist.h"
#include "win32_clipboard.h"
#include "win_handles.h"

namespace brevix::win32 {

namespace {

// Texts up to this length without tabs or line breaks are typed; longer ones are pasted.
constexpr std::size_t kMostTyped = 100;

bool needs_paste(std::u32string_view text) {
    // The ending key is the user's own and is typed again as it was.
    const std::u32string_view words = text.substr(0, text.empty() ? 0 : text.size() - 1);
    return text.size() > kMostTyped || words.find_first_of(U"\t\r\n") != std::u32string_view::npos;
}

}  // namespace

Win32AbbreviationService::Win32AbbreviationService(Typist typist)
    : inserter_(
          typist ? std::move(typist) : Typist(type_replacement),
          [this](const std::string& description) { report_problem(description); }, [this] { forget_word(); },
          stopping_) {
    choose_ = choose_by_rules(x11::built_in_app_rules());
}

Win32AbbreviationService::~Win32AbbreviationService() {
    end_threads();
}

void Win32AbbreviationService::set_app_rules_file(const std::string& path) {
    std::lock_guard lock(choose_mutex_);
    rules_file_ = path;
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
    std::string rules_file;
    {
        std::lock_guard lock(choose_mutex_);
        rules_file = rules_file_;
    }
    if (!rules_file.empty()) {
        x11::LoadedAppRules rules = x11::load_app_rules(rules_file);
        if (!rules.user_file) report_problem(rules.user_file.error());
        set_insert_choice(choose_by_rules(std::move(rules.rules)));
    }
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
    inserter_.restart();
    // The clipboard's owner window belongs to this thread, which answers its requests.
    Win32Clipboard clipboard;
    ClipboardLoan loan(clipboard, [this](std::chrono::milliseconds wait) { inserter_.pump(wait); });
    clipboard.set_render([&loan](UINT format) { loan.render(format); });
    inserter_.set_loan(clipboard.ready() ? &loan : nullptr);
    SetEvent(ready);
    while (!inserter_.quitting() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == kKeyMessage) {
            const KeyEvent event = unpack_key(msg.wParam, msg.lParam);
            on_key(event);
            if (may_end_word(event)) inserter_.release();
        } else if (msg.message == kClickMessage) {
            forget_word();
        } else if (msg.message == kHeldKeyMessage) {
            // Held just as an insertion ended: it goes on at once.
            inserter_.pass_on(unpack_key(msg.wParam, msg.lParam));
        } else {
            DispatchMessageW(&msg);
        }
    }
    inserter_.set_loan(nullptr);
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
    const InsertTarget target = InsertTarget::focused();
    // Keys typed into a composing input method are not yet text, whatever the hook saw.
    if (ime_composing(target.focus)) {
        forget_word();
        return;
    }
    const InsertChoice choice = choice_for(target.program);
    if (choice.method == InsertMethod::kNever) {
        forget_word();
        return;
    }
    Inserter::Job job;
    job.erase = fire.erase;
    job.text = fire.text;
    job.paste = choice.method == InsertMethod::kPaste ||
                (choice.method == InsertMethod::kAuto && needs_paste(fire.text));
    job.paste_key = choice.paste_key;
    job.held_modifiers = keys_.state().held_modifiers();
    job.still_wanted = [this, &fire] { return matcher_.is_current(fire); };
    if (inserter_.insert(job, target) == Inserter::Outcome::kDone && fire.report) fire.report();
}

}  // namespace brevix::win32
