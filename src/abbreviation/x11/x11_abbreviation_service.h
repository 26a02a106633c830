#pragma once
#include <X11/Xlib.h>

#include <atomic>
#include <bitset>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "abbreviation/matcher.h"
#include "abbreviation/service.h"
#include "input_event.h"
#include "keyboard_layout.h"
#include "record_listener.h"
#include "text_injector.h"

namespace brevix::x11 {

// The service on an X server with the RECORD and XTEST extensions. A worker thread reads the observed
// events, feeds the matcher and performs the replacements; it is also the thread that reports them.
class X11AbbreviationService final : public AbbreviationService {
public:
    X11AbbreviationService() = default;
    ~X11AbbreviationService() override;

    bool start(std::string& error) override;
    void register_abbreviation(std::u32string shortcut, Replacement text, Report on_expanded) override;
    void remove_all() override;
    void set_problem_report(Problem report) override;

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        Fire fire;
        std::uint8_t keycode;
    };

    bool open(const std::string& display_name, std::string& error);
    void close();
    void run();
    void handle(const InputEvent& event);
    void handle_key_press(const InputEvent& event);
    void perform(Fire fire);
    bool key_is_down(std::uint8_t keycode);
    void read_control_events();
    void report_problem(const std::string& description);

    Matcher matcher_;
    std::mutex problem_mutex_;
    Problem problem_report_;

    std::mutex start_mutex_;
    bool running_ = false;
    std::atomic<bool> stopping_ = false;
    InputEventQueue queue_;
    Display* control_ = nullptr;
    int xkb_event_base_ = 0;
    std::unique_ptr<KeyboardLayout> layout_;
    std::unique_ptr<TextInjector> injector_;
    std::unique_ptr<RecordListener> record_;
    std::thread worker_;

    // Worker state.
    std::uint8_t sentinel_ = 0;
    std::optional<Pending> pending_;
    std::optional<Clock::time_point> ignore_until_;
    std::bitset<256> pressed_;
    bool layout_stale_ = false;
};

}  // namespace brevix::x11
