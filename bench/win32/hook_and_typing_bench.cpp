// Under wine or on Windows: how long the keyboard hook keeps a key event, and how fast a long
// replacement is typed into an EDIT control.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "edit_window.h"
#include "hook_procs.h"
#include "typist.h"
#include "win32_service.h"

namespace {

using brevix::win32::testing::EditWindow;

// Carried in dwExtraInfo by the events chain_cost sends, so outer_hook keeps any other keyboard
// input out of the figures.
constexpr ULONG_PTR kBenchTag = 0x42454E43;
// Counts events, not strokes: presses and releases alternate, so 4000 events are 2000 full
// strokes.
constexpr int kKeys = 4000;

// The frequency is in ticks per second, so a 10 MHz counter gives 10 here, and a difference of 25
// ticks is 2.5 us.
double ticks_per_us() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart) / 1e6;
}

// Carries the unit of the values given to stats: microseconds for print, milliseconds in
// type_long_text.
struct Stats {
    double median = 0;
    double p99 = 0;
    double max = 0;
};

// Sorts its own copy and picks by index: of 4000 values the median is index 2000 and p99 index
// 3960, while of 5 values p99 is index 4, the maximum itself. No values give all zeros.
Stats stats(std::vector<double> values) {
    Stats s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    s.median = values[values.size() / 2];
    s.p99 = values[values.size() * 99 / 100];
    s.max = values.back();
    return s;
}

void print(const char* what, const Stats& s) {
    std::printf("%-52s median %8.2f us   p99 %8.2f us   max %8.2f us\n", what, s.median, s.p99, s.max);
}

// The callback body alone, as the hook thread runs it for each key: called directly here.
Stats direct_callback_cost() {
    std::thread reader;
    DWORD reader_id = 0;
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    reader = std::thread([&] {
        MSG msg;
        // Peeking makes the system create this thread's message queue. It has to exist before the
        // event is set, because PostThreadMessageW fails for a thread without one.
        PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        reader_id = GetCurrentThreadId();
        SetEvent(ready);
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        }
    });
    // The wait also orders the threads: reader_id is written before SetEvent, so it can be read
    // from here on.
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
    brevix::win32::set_hook_reader(reader_id);
    const double per_us = ticks_per_us();
    std::vector<double> costs;
    KBDLLHOOKSTRUCT event{};
    event.vkCode = 'A';
    event.scanCode = 0x1E;
    for (int i = 0; i < kKeys; ++i) {
        // Even rounds press and odd rounds release; the flag also selects WM_KEYUP or WM_KEYDOWN
        // below, so message and flags agree.
        event.flags = (i % 2 != 0) ? LLKHF_UP : 0;
        LARGE_INTEGER t0, t1;
        QueryPerformanceCounter(&t0);
        brevix::win32::keyboard_hook(HC_ACTION, event.flags != 0 ? WM_KEYUP : WM_KEYDOWN,
                                     reinterpret_cast<LPARAM>(&event));
        QueryPerformanceCounter(&t1);
        costs.push_back(static_cast<double>(t1.QuadPart - t0.QuadPart) / per_us);
        // Keeps the reader's queue under its 10,000-message limit.
        if (i % 1000 == 999) Sleep(5);
    }
    // A second pass times the two system calls on their own, so these parts come from other calls
    // than the total and need not add up to it exactly.
    std::vector<double> post_only, next_only;
    for (int i = 0; i < kKeys; ++i) {
        LARGE_INTEGER t0, t1, t2;
        QueryPerformanceCounter(&t0);
        PostThreadMessageW(reader_id, brevix::win32::kKeyMessage, 0, 0);
        QueryPerformanceCounter(&t1);
        CallNextHookEx(nullptr, HC_ACTION, WM_KEYDOWN, reinterpret_cast<LPARAM>(&event));
        QueryPerformanceCounter(&t2);
        post_only.push_back(static_cast<double>(t1.QuadPart - t0.QuadPart) / per_us);
        next_only.push_back(static_cast<double>(t2.QuadPart - t1.QuadPart) / per_us);
        if (i % 1000 == 999) Sleep(5);
    }
    print("  of which PostThreadMessageW", stats(post_only));
    print("  of which CallNextHookEx", stats(next_only));
    // WM_QUIT makes GetMessageW return 0, which ends the reader's loop; without it the join would
    // wait forever.
    PostThreadMessageW(reader_id, WM_QUIT, 0, 0);
    reader.join();
    return stats(costs);
}

// An outer hook, installed after Brevix's, times CallNextHookEx: the time the system waits for the
// rest of the chain, Brevix's hook and the call into its thread included.
std::vector<double> g_chain_costs;
// Set before the hook is installed, so the callback need not query the frequency for each key.
double g_per_us = 1;

// The system calls a low-level hook on the thread that installed it, while that thread pumps
// messages, so g_chain_costs needs no lock. The code is tested first because lparam points to a
// key event only for HC_ACTION.
LRESULT CALLBACK outer_hook(int code, WPARAM wparam, LPARAM lparam) {
    const auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam);
    if (code != HC_ACTION || event->dwExtraInfo != kBenchTag)
        return CallNextHookEx(nullptr, code, wparam, lparam);
    LARGE_INTEGER t0, t1;
    QueryPerformanceCounter(&t0);
    const LRESULT result = CallNextHookEx(nullptr, code, wparam, lparam);
    QueryPerformanceCounter(&t1);
    g_chain_costs.push_back(static_cast<double>(t1.QuadPart - t0.QuadPart) / g_per_us);
    return result;
}

Stats chain_cost() {
    g_chain_costs.clear();
    // Room for every event up front, so the vector does not regrow inside the callback.
    g_chain_costs.reserve(kKeys);
    g_per_us = ticks_per_us();
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, outer_hook, GetModuleHandleW(nullptr), 0);
    // F24 types nothing into the window.
    for (int sent = 0; sent < kKeys; sent += 100) {
        // 40 batches of 100 events make up kKeys; each batch holds 50 press and release pairs, so
        // no key stays down between batches.
        std::vector<INPUT> batch(100);
        for (std::size_t i = 0; i < batch.size(); ++i) {
            batch[i].type = INPUT_KEYBOARD;
            batch[i].ki.wVk = VK_F24;
            batch[i].ki.dwFlags = (i % 2 != 0) ? KEYEVENTF_KEYUP : 0;
            batch[i].ki.dwExtraInfo = kBenchTag;
        }
        SendInput(static_cast<UINT>(batch.size()), batch.data(), sizeof(INPUT));
        EditWindow::pump(1);
    }
    // Events may still be on their way after the last batch. The wait ends after ten seconds at
    // the latest, and the figures then cover the events that did arrive.
    const ULONGLONG end = GetTickCount64() + 10000;
    while (g_chain_costs.size() < static_cast<std::size_t>(kKeys) && GetTickCount64() < end)
        EditWindow::pump(5);
    UnhookWindowsHookEx(hook);
    return stats(g_chain_costs);
}

// Repeats the pattern past the length and cuts it there, so the text may end in the middle of a
// word. The accented letters and the euro sign make the typing cover more than ASCII.
std::u32string long_text(std::size_t length) {
    const std::u32string pattern = U"Brevix types this text, caf\u00e9 na\u00efve \u20ac; ";
    std::u32string text;
    while (text.size() < length) text += pattern;
    text.resize(length);
    return text;
}

bool type_long_text(const EditWindow& window, const char* setting) {
    const std::u32string text = long_text(1000);
    std::vector<double> call_ms, typed_ms;
    for (int round = 0; round < 5; ++round) {
        SetWindowTextW(window.edit(), L"");
        // Lets the window handle what is pending before the clock starts, so the clearing is not
        // timed with the typing.
        EditWindow::pump(50);
        LARGE_INTEGER t0, t1, t2;
        QueryPerformanceCounter(&t0);
        const bool ok = brevix::win32::type_replacement(0, text, {});
        QueryPerformanceCounter(&t1);
        // Both spans start at t0: t1 ends the sending call alone, t2 also covers the time until
        // the control holds the whole text.
        const bool arrived = window.wait_for_text(text, 30000);
        QueryPerformanceCounter(&t2);
        if (!ok || !arrived) {
            std::puts("typing the text failed");
            return false;
        }
        call_ms.push_back(static_cast<double>(t1.QuadPart - t0.QuadPart) / ticks_per_us() / 1000);
        typed_ms.push_back(static_cast<double>(t2.QuadPart - t0.QuadPart) / ticks_per_us() / 1000);
    }
    const double call = stats(call_ms).median;
    const double typed = stats(typed_ms).median;
    // The typed time is in milliseconds, so 50 ms becomes 0.05 s and 1,000 characters give 20000
    // characters/s.
    std::printf(
        "SendInput of 1,000 characters, %s: call %.1f ms, all in the EDIT control after %.1f ms "
        "= %.0f characters/s (median of 5)\n",
        setting, call, typed, 1000.0 / (typed / 1000.0));
    return true;
}

}  // namespace

int main() {
    EditWindow window;
    if (!window.ready()) {
        std::puts("no window: run this under a display");
        return 1;
    }
    // The argument is evaluated first, so the two "of which" lines appear above this total.
    print("hook callback body, called directly", direct_callback_cost());
    print("hook chain without Brevix (baseline)", chain_cost());
    {
        brevix::win32::Win32AbbreviationService service;
        if (const brevix::Result<> started = service.start(); !started) {
            std::printf("%s\n", started.error().c_str());
            return 1;
        }
        // Has to follow start(): the system calls the latest installed hook first, and outer_hook
        // can time only the hooks behind it.
        print("hook chain with Brevix's hook", chain_cost());
    }

    // The block above has destroyed its service by now, so this run is the baseline for the one
    // below.
    type_long_text(window, "no hook installed");
    {
        brevix::win32::Win32AbbreviationService service;
        if (!service.start().ok()) return 1;
        type_long_text(window, "Brevix's hooks installed");
    }
    return 0;
}
