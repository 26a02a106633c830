#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "deadlines.h"
#include "paste_session.h"
#include "selection_item.h"

namespace brevix::x11 {

class OwnedSelections;
class SelectionConnection;
class SelectionReader;
class SelectionThread;

// The CLIPBOARD and PRIMARY selections, lent to an expansion for the moment of a paste. The user's
// contents, in every format their owner offers, are kept and given back afterwards; Brevix then owns
// them and serves them until another program takes the selection. Its own connection and thread
// serve requests at any time, also while the keyboard is not watched.
class Selections final {
public:
    using Clock = std::chrono::steady_clock;

    static Result<std::unique_ptr<Selections>> open(const std::string& display_name,
                                                    const Deadlines& deadlines = {});
    ~Selections();

    Selections(const Selections&) = delete;
    Selections& operator=(const Selections&) = delete;

    // Keeps what both selections hold now, then owns both with `text`, offered as text only. Returns
    // once the server has made Brevix their owner. On failure nothing of the user's has changed.
    Result<> lend(const std::u32string& text);
    // Forgets what was fetched so far: called right before the paste key, so that a program that
    // reads a new clipboard before the key (clipboard watchers) is not taken for the paste.
    void expect_fetch();
    // Forgets whether a program asked which formats the selections have.
    void expect_formats_query();
    // Serves the lent text until `until` or what `what` names comes, and says what was seen; the text
    // stays lent.
    Served serve(Clock::time_point until, ServeUntil what);
    // Gives the user's contents back after a lend().
    void give_back();
    // The text the clipboard (CLIPBOARD) holds now, asked of its owner for at most `wait`; empty when
    // it holds no text or its owner does not answer. Nothing of the clipboard changes.
    std::u32string clipboard_text(Clock::duration wait);

private:
    struct Kept {
        bool had_owner = false;
        std::vector<SelectionItem> items;
    };

    explicit Selections(const Deadlines& deadlines);
    template <typename T>
    T call(std::function<T()> task);

    Result<> do_lend(const std::u32string& text);
    void do_give_back();
    std::u32string do_clipboard_text(Clock::time_point deadline);
    Result<Kept> keep(int index);

    Deadlines deadlines_;
    std::unique_ptr<SelectionConnection> connection_;
    std::unique_ptr<SelectionReader> reader_;
    std::unique_ptr<OwnedSelections> owned_;
    // Selection thread only.
    std::optional<Kept> kept_[2];
    // Last, so that it ends before what it works on.
    std::unique_ptr<SelectionThread> thread_;
};

}  // namespace brevix::x11
