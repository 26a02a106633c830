#pragma once
#include <X11/Xlib.h>

#include <cstddef>
#include <functional>
#include <string>

#include "app_rules.h"
#include "paste_session.h"
#include "selections.h"
#include "text_injector.h"

namespace brevix::x11 {

// Erases `count` characters with Backspace through `send` (see X11PasteActions). With a `gap`, each
// Backspace goes alone and the X server is left free for `gap` before the first and after each: a program
// that throws away the keys queued behind a Backspace (AbiWord) may need the server to handle one, and while
// Brevix holds the server every later key would be queued, however long it waits.
Result<Delivery> erase_through(const std::function<Result<Delivery>(const std::function<void()>& keys)>& send,
                               Display* control, TextInjector& injector, std::size_t count,
                               std::chrono::milliseconds gap);

// What a paste session does on the X server for the service: keys through `send`, which lets go of
// Brevix's keyboard grab and sends nothing once the focus has left the target; the text through the
// selections.
class X11PasteActions final : public PasteActions {
public:
    using Send = std::function<Result<Delivery>(const std::function<void()>& keys)>;

    X11PasteActions(Display* control, Selections& selections, TextInjector& injector, Send send,
                    std::function<bool()> user_moved_on, const std::u32string& text, std::size_t erase,
                    PasteKey key, std::chrono::milliseconds backspace_gap);

    Clock::time_point now() override { return Clock::now(); }
    Result<> lend() override { return selections_.lend(text_); }
    Result<Delivery> erase() override;
    void pause_until(Clock::time_point until) override;
    void expect_fetch() override { selections_.expect_fetch(); }
    void expect_formats_query() override { selections_.expect_formats_query(); }
    Result<Delivery> press_paste_key() override;
    Served serve(Clock::time_point until, ServeUntil what) override { return selections_.serve(until, what); }
    bool user_moved_on() override { return user_moved_on_(); }
    void give_back() override { selections_.give_back(); }

private:
    Display* control_;
    Selections& selections_;
    TextInjector& injector_;
    Send send_;
    std::function<bool()> user_moved_on_;
    const std::u32string& text_;
    std::size_t erase_;
    PasteKey key_;
    std::chrono::milliseconds backspace_gap_;
};

}  // namespace brevix::x11
