#include "win32_service.h"

#include <utility>

#include "abbreviation/placed_text.h"
#include "clipboard_loan.h"
#include "clipboard_text.h"
#include "hook_procs.h"
#include "hook_thread.h"
#include "ime_state.h"
#include "program_name.h"
#include "program_rules.h"
#include "typist.h"
#include "win32_clipboard.h"
#include "win_handles.h"

namespace brevix::win32 {

namespace {

// Texts up to this length without tabs or line breaks are typed; longer ones are pasted.
constexpr std::size_t kMostTyped = 100;

// Posted to the reader thread when an insertion waits.
constexpr UINT kInsertMessage = WM_APP + 5;

bool needs_paste(std::u32string_view text, bool ends_with_key) {
    // An ending key is the user's own and is typed again as it was.
    const std::u32string_view words =
        text.substr(0, ends_with_key && !text.empty() ? text.size() - 1 : text.size());
    return text.size() > kMostTyped || words.find_first_of(U"\t\r\n") != std::u32string_view::npos;
}

// Where the caret stands in `placed.text` once it has gone back.
std::size_t caret_index(const PlacedText& placed) {
    std::size_t at = placed.text.size();
    for (std::size_t back = placed.caret_back; back > 0 && at > 0; --back) {
        --at;
        if (placed.text[at] == U'\n' && at > 0 && placed.text[at - 1] == U'\r') --at;
    }
    return at;
}

bool is_space(char32_t ch) {
    return ch == U' ' || ch == U'\t' || ch == U'\n' || ch == U'\r';
}

}  // namespace

Win32AbbreviationService::Win32AbbreviationService(Typist typist)
    : inserter_(
          typist ? std::move(typist) : Typist(type_replacement),
          [this](const std::string& description) { report_problem(description); }, [this] { forget_word(); },
          [this](const std::vector<KeyEvent>& held) { return held_word_end(held); }, stopping_) {
    choose_ = choose_by_rules(x11::built_in_app_rules());
}

Win32AbbreviationService::~Win32AbbreviationService() {
    std::lock_guard lock(lifecycle_mutex_);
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
    arm_undo(false);
    // The hooks go first, so nothing is posted to a reader that has stopped.
    hooks_.reset();
    if (reader_.joinable()) {
        PostThreadMessageW(reader_id_, WM_QUIT, 0, 0);
        reader_.join();
    }
    reader_id_ = 0;
    hold_user_keys(false);
    {
        std::lock_guard lock(pending_mutex_);
        for (Insertion& insertion : pending_) overwrite_typed(insertion.replaces.typed);
        pending_.clear();
    }
    stopping_ = false;
}

void Win32AbbreviationService::load_rules() {
    std::string rules_file;
    {
        std::lock_guard lock(choose_mutex_);
        rules_file = rules_file_;
    }
    if (rules_file.empty()) return;
    x11::LoadedAppRules rules = x11::load_app_rules(rules_file);
    if (!rules.user_file) report_problem(rules.user_file.error());
    set_insert_choice(choose_by_rules(std::move(rules.rules)));
}

Result<> Win32AbbreviationService::start_reader() {
    if (reader_.joinable()) return {};
    const UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!ready) return fail("no event object (error " + std::to_string(GetLastError()) + ")");
    reader_ = std::thread([this, event = ready.get()] { run_reader(event); });
    WaitForSingleObject(ready.get(), INFINITE);
    return {};
}

Result<> Win32AbbreviationService::start() {
    std::lock_guard lock(lifecycle_mutex_);
    if (hooks_) return {};
    load_rules();
    if (Result<> reader = start_reader(); !reader) {
        return fail("Brevix cannot watch the keyboard: " + reader.error() + ".");
    }
    // Whatever an insertion made while the keyboard was not watched can no longer be undone.
    arm_undo(false);
    auto hooks = std::make_unique<HookThread>(reader_id_);
    if (Result<> started = hooks->start(); !started) return started;
    hooks_ = std::move(hooks);
    return {};
}

Result<> Win32AbbreviationService::insert(Insertion insertion) {
    // From the reader itself (a report that inserts at once): it runs, and a stop waiting for it
    // holds the lock.
    if (GetCurrentThreadId() == reader_id_) return queue(std::move(insertion));
    std::lock_guard lock(lifecycle_mutex_);
    if (!reader_.joinable()) {
        load_rules();
        if (Result<> reader = start_reader(); !reader) {
            return fail("Brevix cannot put text into programs: " + reader.error() + ".");
        }
    }
    return queue(std::move(insertion));
}

Result<> Win32AbbreviationService::queue(Insertion insertion) {
    {
        std::lock_guard pending(pending_mutex_);
        pending_.push_back(std::move(insertion));
    }
    if (!PostThreadMessageW(reader_id_, kInsertMessage, 0, 0)) {
        std::lock_guard pending(pending_mutex_);
        if (!pending_.empty()) pending_.pop_back();
        return fail("Brevix cannot put text into programs: Windows refused its message (error " +
                    std::to_string(GetLastError()) + ").");
    }
    return {};
}

void Win32AbbreviationService::set_undo(bool on, Report on_undone) {
    {
        std::lock_guard lock(undo_mutex_);
        on_undone_ = std::move(on_undone);
    }
    undo_on_ = on;
    if (!on) arm_undo(false);
}

void Win32AbbreviationService::stop() {
    std::lock_guard lock(lifecycle_mutex_);
    end_threads();
    remove_all();
    // A later start reads Caps Lock and the focus afresh on its new reader thread.
    last_foreground_ = nullptr;
    last_focus_ = nullptr;
    program_ends_ = EndingKeySet::any();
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
    clipboard_ = &clipboard;
    undo_.end();
    SetEvent(ready);
    while (!inserter_.quitting() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == kKeyMessage) {
            const KeyEvent event = unpack_key(msg.wParam, msg.lParam);
            if (on_key(event)) inserter_.release();
        } else if (msg.message == kClickMessage) {
            forget_word();
        } else if (msg.message == kHeldKeyMessage) {
            // Held just as an insertion ended: it goes on at once, or behind a word still to be read.
            inserter_.pass_on(unpack_key(msg.wParam, msg.lParam));
        } else if (msg.message == kHeldClickMessage) {
            const ClickEvent click = unpack_click(msg.wParam, msg.lParam);
            if (click.is_down()) forget_word();
            inserter_.pass_on(click);
        } else if (msg.message == kUndoKeyMessage) {
            on_undo_key(unpack_key(msg.wParam, msg.lParam));
        } else if (msg.message == kInsertMessage) {
            insert_pending();
        } else if (inserter_.is_word_timer(msg)) {
            inserter_.release();
        } else {
            DispatchMessageW(&msg);
        }
    }
    // Keys still held for a word the reader did not get to read go out now, in order.
    inserter_.release_all();
    inserter_.set_loan(nullptr);
    clipboard_ = nullptr;
    undo_.end();
}

EndingKeySet Win32AbbreviationService::ending_keys() const {
    return matcher_.ending_keys().narrowed(program_ends_);
}

std::size_t Win32AbbreviationService::held_word_end(const std::vector<KeyEvent>& held) const {
    const HKL layout = GetKeyboardLayout(GetWindowThreadProcessId(GetForegroundWindow(), nullptr));
    return word_end_among(held, keys_.state(), layout, ending_keys());
}

bool Win32AbbreviationService::on_key(const KeyEvent& event) {
    HKL layout = nullptr;
    if (!event.is_up()) {
        undo_.end();
        const HWND foreground = GetForegroundWindow();
        const HWND focus = focus_of(foreground);
        if (foreground != last_foreground_ || focus != last_focus_) {
            last_foreground_ = foreground;
            last_focus_ = focus;
            program_ends_ = choice_for(program_file_name(foreground)).ending_keys;
            forget_word();
        }
        layout = GetKeyboardLayout(GetWindowThreadProcessId(foreground, nullptr));
    }
    const KeyMeaning meaning = keys_.read(event, layout);
    const EndingKeySet ends = ending_keys();
    bool mark = false;
    bool put = false;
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
                if (ends.punctuation && EndingKeySet::is_punctuation(ch)) mark = true;
                if (auto fire = matcher_.type(ch, program_ends_)) put = perform(*fire) || put;
            }
            break;
    }
    // The hook holds the keys after Space, Tab and Enter itself; after a mark only a held word
    // waits, cut there: a mark the user typed must not let keys go before a Space behind it is read.
    return !put && (may_end_word(event) || (mark && inserter_.awaits_word()));
}

void Win32AbbreviationService::forget_word() {
    undo_.end();
    matcher_.reset();
    keys_.forget();
}

bool Win32AbbreviationService::perform(const Fire& fire) {
    const InsertTarget target = InsertTarget::focused();
    // Keys typed into a composing input method are not yet text, whatever the hook saw.
    if (ime_composing(target.focus)) {
        forget_word();
        return false;
    }
    const InsertChoice choice = choice_for(target.program);
    if (choice.method == InsertMethod::kNever) {
        forget_word();
        return false;
    }
    if (fire.ask) {
        // Nothing is typed: the word stays, and the ending key has gone on to the program as typed.
        if (matcher_.is_current(fire)) fire.ask(TypedWord{fire.erase, fire.erase_utf8_bytes, fire.typed});
        return false;
    }
    Putting put;
    put.text = fire.text;
    put.erase = fire.erase;
    put.typed = fire.typed;
    put.seen_by_matcher = true;
    put.still_wanted = [this, &fire] { return matcher_.is_current(fire); };
    if (put_in(put, target, choice) == Inserter::Outcome::kDone && fire.report) fire.report();
    return true;
}

void Win32AbbreviationService::insert_pending() {
    for (;;) {
        Insertion insertion;
        {
            std::lock_guard lock(pending_mutex_);
            if (pending_.empty() || stopping_ || inserter_.quitting()) return;
            insertion = std::move(pending_.front());
            pending_.pop_front();
        }
        insert_now(insertion);
        overwrite_typed(insertion.replaces.typed);
    }
}

void Win32AbbreviationService::insert_now(Insertion& insertion) {
    const InsertTarget target = InsertTarget::focused();
    const InsertChoice choice = choice_for(target.program);
    if (choice.method == InsertMethod::kNever) {
        report_problem("Brevix does not put text into " + target.name() + ": a rule says never to.");
        return;
    }
    Putting put;
    put.text = insertion.text;
    put.erase = insertion.replaces.erase;
    put.typed = insertion.replaces.typed;
    if (put_in(put, target, choice) == Inserter::Outcome::kDone && insertion.on_done) insertion.on_done();
}

Inserter::Outcome Win32AbbreviationService::put_in(const Putting& put, const InsertTarget& target,
                                                   const InsertChoice& choice) {
    undo_.end();
    arm_undo(false);
    // Read before the paste path lends the clipboard, which then holds the text itself.
    const PlacedText placed = place_marks(put.text, [this] {
        if (!clipboard_) return std::u32string();
        return read_clipboard_text(*clipboard_,
                                   [this](std::chrono::milliseconds wait) { inserter_.pump(wait); });
    });
    Inserter::Job job;
    job.erase = put.erase;
    job.text = placed.text;
    job.caret_back = placed.caret_back;
    job.paste = choice.method == InsertMethod::kPaste ||
                (choice.method == InsertMethod::kAuto && needs_paste(placed.text, put.erase > 0));
    job.paste_key = choice.paste_key;
    job.held_modifiers = keys_.state().held_modifiers();
    job.still_wanted = put.still_wanted;
    const auto follow_text = [this, &placed] {
        // The matcher did not see what now stands before the caret, or the caret has moved into it.
        const std::size_t caret = caret_index(placed);
        if (caret > 0 && is_space(placed.text[caret - 1])) {
            matcher_.reset();
        } else {
            matcher_.lose_track();
        }
        keys_.forget();
    };
    job.on_in = [&] {
        if (!put.seen_by_matcher || placed.caret_back > 0) follow_text();
        // A chord held through the expansion would turn Backspace into something else.
        if (put.erase > 0 && undo_on_ && job.held_modifiers.empty()) {
            undo_.offer(placed.text, placed.caret_back, put.typed);
            undo_foreground_ = target.foreground;
            undo_focus_ = target.focus;
            arm_undo(true);
        }
    };
    const Inserter::Outcome outcome = inserter_.insert(job, target);
    if (outcome != Inserter::Outcome::kDone && !put.seen_by_matcher) follow_text();
    return outcome;
}

void Win32AbbreviationService::on_undo_key(const KeyEvent& backspace) {
    const HWND foreground = GetForegroundWindow();
    const KeyState& state = keys_.state();
    const bool plain = undo_on_ && foreground == undo_foreground_ && focus_of(foreground) == undo_focus_ &&
                       !state.shift() && !state.ctrl() && !state.alt() && !state.win();
    std::optional<UndoChance::TakeBack> undo =
        undo_.on_key(plain ? UndoChance::Key::kPlainBackspace : UndoChance::Key::kOther);
    if (!undo) {
        // Not an undo after all: the Backspace goes on to the program, and is read as typing. Its
        // release may have passed already, and a press without one would leave the key down.
        KeyEvent release = backspace;
        release.flags |= LLKHF_UP;
        inserter_.pass_on(backspace);
        inserter_.pass_on(release);
        return;
    }
    Inserter::Job job;
    job.erase = undo->backspaces;
    job.erase_after = undo->deletes;
    job.text = undo->type_back;
    // The shortcut typed back is overwritten as `undo` goes.
    const Inserter::Outcome outcome = inserter_.insert(job, InsertTarget::focused());
    // The shortcut stands there again as plain text: it does not expand on the next ending key.
    matcher_.lose_track();
    keys_.forget();
    if (outcome != Inserter::Outcome::kDone) return;
    Report on_undone;
    {
        std::lock_guard lock(undo_mutex_);
        on_undone = on_undone_;
    }
    if (on_undone) on_undone();
}

}  // namespace brevix::win32
