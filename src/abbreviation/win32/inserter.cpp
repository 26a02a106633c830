#include "inserter.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "clipboard_loan.h"
#include "hook_procs.h"
#include "injection_tag.h"
#include "input_batch.h"
#include "paste_wait.h"
#include "program_name.h"

namespace brevix::win32 {

namespace {

constexpr char kBlockedMessage[] =
    "Brevix cannot type into this program: it runs with higher rights than Brevix. "
    "Start Brevix as administrator to expand text there.";
// How long keys held after a word's ending key wait for the reader to read that key.
constexpr UINT kWordPatienceMs = 1000;
// A typed text goes out in pieces of this size, with a look for a reason to stop between them.
constexpr std::size_t kTypedPiece = 100;
// SendInput only queues the keys, and no signal says when a program has taken them (WaitForInputIdle
// answers once per process): unpaced, a long text would be queued whole at once, and a stop could
// not hold the rest back. Pieces at most this often keep the queue short for programs that read
// 1,000 characters a second or more; slower ones still get what was queued before a stop.
constexpr auto kPieceGap = std::chrono::milliseconds(100);

bool send_all(std::vector<INPUT> batch) {
    if (batch.empty()) return true;
    return SendInput(static_cast<UINT>(batch.size()), batch.data(), sizeof(INPUT)) == batch.size();
}

}  // namespace

HWND focus_of(HWND foreground) {
    const DWORD thread = GetWindowThreadProcessId(foreground, nullptr);
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return (thread != 0 && GetGUIThreadInfo(thread, &info)) ? info.hwndFocus : nullptr;
}

InsertTarget InsertTarget::focused() {
    InsertTarget target;
    target.foreground = GetForegroundWindow();
    target.focus = focus_of(target.foreground);
    target.program = program_file_name(target.foreground);
    return target;
}

std::string InsertTarget::name() const {
    return program.empty() ? std::string("this program") : to_utf8(program);
}

Inserter::Inserter(Typist typist, Report report, std::function<void()> on_click, WordEnd word_end,
                   const std::atomic<bool>& stopping)
    : typist_(std::move(typist)),
      report_(std::move(report)),
      on_click_(std::move(on_click)),
      word_end_(std::move(word_end)),
      stopping_(stopping) {}

void Inserter::restart() {
    quitting_ = false;
    told_clipboard_ = false;
}

Inserter::Outcome Inserter::insert(const Job& job, const InsertTarget& target) {
    // Keys the hook held since the ending key are kept: they come out after the text.
    escape_ = clicked_ = typed_on_ = false;
    hold_user_keys(true);
    Outcome outcome = Outcome::kDone;
    if (job.erase_after > 0 && !send_all(build_key_batch(VK_DELETE, job.erase_after, job.held_modifiers))) {
        report_(kBlockedMessage);
        outcome = Outcome::kFailed;
    }
    if (outcome == Outcome::kDone) outcome = job.paste ? paste(job, target) : type(job, target);
    // The keys held meanwhile go out after the caret has moved, so they land where it stands.
    if (outcome == Outcome::kDone && job.caret_back > 0) {
        send_all(build_key_batch(VK_LEFT, job.caret_back, job.held_modifiers));
    }
    if (outcome == Outcome::kDone && job.on_in) job.on_in();
    release();
    return outcome;
}

void Inserter::release() {
    // The held keys go out while the hook still holds newer ones, so that none overtakes them; it
    // lets go once nothing more is held, and a key it held meanwhile is sent the same way.
    stop_word_timer();
    for (;;) {
        pump(std::chrono::milliseconds(0));
        if (held_.empty() && held_clicks_.empty()) {
            hold_user_keys(false);
            pump(std::chrono::milliseconds(0));
            if (held_.empty() && held_clicks_.empty()) return;
            hold_user_keys(true);
        }
        if (replay_held()) return;
    }
}

void Inserter::release_all() {
    pump(std::chrono::milliseconds(0));
    if (!held_.empty()) send_all(build_replay_batch(held_, kReplayTag));
    held_.clear();
    if (!held_clicks_.empty()) send_all(build_click_replay_batch(held_clicks_, kReplayTag));
    held_clicks_.clear();
    stop_word_timer();
    hold_user_keys(false);
}

bool Inserter::is_word_timer(const MSG& msg) const {
    return msg.message == WM_TIMER && msg.hwnd == nullptr && word_timer_ != 0 && msg.wParam == word_timer_;
}

void Inserter::stop_word_timer() {
    if (word_timer_ != 0) KillTimer(nullptr, word_timer_);
    word_timer_ = 0;
    word_sent_ = false;
}

Inserter::Outcome Inserter::type(const Job& job, const InsertTarget& target) {
    const std::u32string_view text = job.text;
    std::size_t position = 0;
    do {
        if (position > 0) {
            if (!paced_or_stopped(job, target)) return Outcome::kStopped;
        }
        std::size_t length = std::min(kTypedPiece, text.size() - position);
        // "\r\n" is one line break and stays in one piece.
        if (length > 0 && position + length < text.size() && text[position + length - 1] == U'\r' &&
            text[position + length] == U'\n') {
            ++length;
        }
        if (!typist_(position == 0 ? job.erase : 0, text.substr(position, length), job.held_modifiers)) {
            report_(kBlockedMessage);
            return Outcome::kFailed;
        }
        position += length;
    } while (position < text.size());
    return Outcome::kDone;
}

Inserter::Outcome Inserter::paste(const Job& job, const InsertTarget& target) {
    const Result<> lent = loan_ ? loan_->lend(job.text) : fail("Brevix has no window to own the clipboard.");
    if (!lent) {
        if (!told_clipboard_) {
            told_clipboard_ = true;
            report_("Brevix could not use the clipboard to paste: " + lent.error() +
                    " Brevix types expansions instead of pasting them until it can.");
        }
        return type(job, target);
    }
    loan_->expect_read();
    bool read = false;
    const bool sent = send_all(build_paste_batch(job.erase, job.paste_key, job.held_modifiers));
    if (sent) {
        PasteWaitSignals signals;
        signals.read = [this] { return loan_->was_read(); };
        signals.user_moved_on = [this, &target] { return user_moved_on(target); };
        signals.wait = [this](std::chrono::milliseconds wait) { pump(wait); };
        read = wait_for_read(signals);
    }
    if (const Result<> back = loan_->give_back(); !back) report_(back.error());
    if (!sent) {
        report_(kBlockedMessage);
        return Outcome::kFailed;
    }
    if (!read) {
        report_("Brevix could not paste into " + target.name() + ".");
        return Outcome::kFailed;
    }
    return Outcome::kDone;
}

void Inserter::pump(std::chrono::milliseconds wait) {
    if (wait.count() > 0) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(wait.count()), QS_ALLINPUT);
    }
    MSG msg;
    // Any look at the queue also delivers the messages other threads send, WM_RENDERFORMAT among them.
    while (PeekMessageW(&msg, nullptr, kClickMessage, kHeldKeyMessage, PM_REMOVE)) {
        if (msg.message == kClickMessage) {
            clicked_ = true;
            if (on_click_) on_click_();
        } else {
            take_held(unpack_key(msg.wParam, msg.lParam));
        }
    }
    while (PeekMessageW(&msg, nullptr, kHeldClickMessage, kHeldClickMessage, PM_REMOVE)) {
        take_held(unpack_click(msg.wParam, msg.lParam));
    }
    if (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) quitting_ = true;
}

void Inserter::pass_on(const KeyEvent& event) {
    take_held(event);
    if (!word_sent_) replay_held();
}

void Inserter::pass_on(const ClickEvent& click) {
    take_held(click);
    if (!word_sent_) replay_held();
}

void Inserter::take_held(const ClickEvent& click) {
    if (click.is_down()) {
        clicked_ = true;
        if (on_click_) on_click_();
    }
    held_clicks_.push_back(click);
}

void Inserter::take_held(const KeyEvent& event) {
    // Escape stops what is still to go in; it is not passed on.
    if (event.vk == VK_ESCAPE) {
        if (!event.is_up()) escape_ = true;
        return;
    }
    if (!event.is_up()) typed_on_ = true;
    held_.push_back(event);
}

bool Inserter::replay_held() {
    // A word ending among the keys goes alone, and what comes after it (held now or typed while it
    // goes) waits until the reader has read its end and perhaps expanded it.
    const std::size_t word_end = word_end_(held_);
    const bool word_ends = word_end > 0;
    const std::size_t until = word_ends ? word_end : held_.size();
    if (until > 0) {
        const std::vector<KeyEvent> word(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(until));
        send_all(build_replay_batch(word, kReplayTag));
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(until));
    }
    if (word_ends || !held_.empty()) {
        // Should the reader never read that key, the rest goes anyway a moment later.
        if (!word_sent_) word_timer_ = SetTimer(nullptr, word_timer_, kWordPatienceMs, nullptr);
        word_sent_ = true;
        return true;
    }
    // After the keys: they were the text's neighbours, the click is where the user went next.
    if (!held_clicks_.empty()) send_all(build_click_replay_batch(held_clicks_, kReplayTag));
    held_clicks_.clear();
    return false;
}

bool Inserter::should_stop(const Job& job, const InsertTarget& target) const {
    if (stopping_ || quitting_ || escape_ || clicked_ || (job.still_wanted && !job.still_wanted()))
        return true;
    // Nothing goes into a window the user has turned to.
    const HWND foreground = GetForegroundWindow();
    return foreground != target.foreground || focus_of(foreground) != target.focus;
}

bool Inserter::paced_or_stopped(const Job& job, const InsertTarget& target) {
    const auto until = std::chrono::steady_clock::now() + kPieceGap;
    while (std::chrono::steady_clock::now() < until) {
        pump(std::chrono::milliseconds(1));
        if (should_stop(job, target)) return false;
    }
    return true;
}

bool Inserter::user_moved_on(const InsertTarget& target) const {
    return stopping_ || quitting_ || escape_ || clicked_ || typed_on_ || !IsWindow(target.foreground);
}

}  // namespace brevix::win32
