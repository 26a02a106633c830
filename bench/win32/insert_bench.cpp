// Ending key to the whole text in wine's Notepad and WordPad, typed and pasted, for texts of 20, 200
// and 1,000 characters: the keyboard service of brevix.exe in this process, the program in its own,
// the user's keys from xdotool on the X display. A plain program that prints medians; nothing
// asserts a time.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "user_actions.h"
#include "win32_service.h"

namespace {

using namespace brevix::windows_e2e;
using brevix::win32::InsertChoice;
using brevix::win32::InsertMethod;

constexpr int kRuns = 5;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

double now_ms() {
    LARGE_INTEGER count;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Milliseconds until the field holds `expected`, polled every millisecond; -1 after ten seconds.
double until_shown(const TextProgram& pad, const std::wstring& expected, double start) {
    while (now_ms() - start < 10000) {
        if (pad.text() == expected) return now_ms() - start;
        Sleep(1);
    }
    return -1;
}

std::u32string text_of(std::size_t length) {
    const std::u32string mix = U"Caf\u00e9 na\u00efve \u20ac 12, Stra\u00dfe ";
    std::u32string out;
    while (out.size() < length) out += mix;
    out.resize(length);
    return out;
}

std::wstring wide(const std::u32string& text) {
    return std::wstring(text.begin(), text.end());
}

struct Target {
    const char* name;
    const wchar_t* exe;
    const wchar_t* field_class;
};
const Target kTargets[] = {
    {"Notepad", L"C:\\windows\\system32\\notepad.exe", L"Edit"},
    {"WordPad", L"C:\\Program Files\\Windows NT\\Accessories\\wordpad.exe", L"RichEdit20W"},
};

// The figures for one program; false when it did not start.
bool measure(const Target& target) {
    TextProgram pad(target.exe, target.field_class);
    if (!pad.ready() || !pad.focus()) {
        std::printf("no %s\n", target.name);
        return false;
    }
    // What xdotool itself costs: one key to its character in the field.
    std::vector<double> baseline;
    for (int run = 0; run < kRuns; ++run) {
        SendMessageW(pad.edit_window(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
        const double start = now_ms();
        press_keys("x");
        baseline.push_back(until_shown(pad, L"x", start));
    }
    std::printf("%s: xdotool key to character (included below), median of %d: %.1f ms\n", target.name, kRuns,
                median(baseline));

    InsertMethod method = InsertMethod::kType;
    brevix::win32::Win32AbbreviationService service;
    service.set_insert_choice([&](const std::wstring&) { return InsertChoice{method, {}}; });
    if (!service.start().ok()) {
        std::printf("the service did not start\n");
        return false;
    }
    std::printf("%s: ending key to the whole text, median of %d, ms:\n", target.name, kRuns);
    std::printf("  %6s %10s %10s\n", "chars", "typed", "pasted");
    for (std::size_t length : {20u, 200u, 1000u}) {
        const std::u32string text = text_of(length);
        service.remove_all();
        service.register_abbreviation(
            U"bx", [text] { return text; }, nullptr);
        double figures[2] = {};
        for (InsertMethod m : {InsertMethod::kType, InsertMethod::kPaste}) {
            method = m;
            std::vector<double> times;
            for (int run = 0; run < kRuns; ++run) {
                SendMessageW(pad.edit_window(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
                // A click starts a new word wherever the last one ended.
                pad.focus();
                type_as_user("bx");
                if (until_shown(pad, L"bx", now_ms()) < 0) continue;
                const double start = now_ms();
                press_keys("space");
                times.push_back(until_shown(pad, wide(text) + L" ", start));
            }
            figures[m == InsertMethod::kType ? 0 : 1] = median(times);
        }
        std::printf("  %6zu %10.1f %10.1f\n", length, figures[0], figures[1]);
    }
    service.stop();
    return true;
}

}  // namespace

int main() {
    bool all = true;
    for (const Target& target : kTargets) all = measure(target) && all;
    return all ? 0 : 1;
}
