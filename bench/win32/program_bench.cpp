// The whole brevix.exe under wine, measured against wine's own Notepad: start to painted window, the
// size of the program, and the time from typed keys to the expansion in Notepad. A plain program that
// prints medians, not a test: nothing here asserts a time.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "brevix_program.h"
#include "screen.h"
#include "unix_command.h"
#include "user_actions.h"

namespace {

using namespace brevix::windows_e2e;

constexpr int kRuns = 5;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double seconds_since(ULONGLONG start) {
    return static_cast<double>(GetTickCount64() - start) / 1000.0;
}

struct Started {
    double seconds = -1;
    HWND window = nullptr;
    std::unique_ptr<Program> program;
};

// Waits for the window, then for the screen to show each colour at its point of the client area.
Started start_to_painted(const std::wstring& exe, const std::wstring& title,
                         const std::vector<std::pair<POINT, const char*>>& spots) {
    Started started;
    const ULONGLONG start = GetTickCount64();
    started.program = std::make_unique<Program>(exe);
    started.window = started.program->wait_for_window(title, 30000);
    if (started.window == nullptr) return started;
    const bool painted = wait_until(
        [&] {
            const auto shot = Screenshot::take();
            if (!shot) return false;
            for (const auto& [point, colour] : spots) {
                const POINT p = on_screen(started.window, point.x, point.y);
                if (shot->colour(p.x, p.y) != colour) return false;
            }
            return true;
        },
        30s);
    if (painted) started.seconds = seconds_since(start);
    return started;
}

}  // namespace

// With an argument, runs that program (the service's own benchmark) while Brevix is on, at the end.
int main(int argc, char** argv) {
    const std::wstring brevix = widen(BREVIX_EXE);
    const std::wstring notepad = L"C:\\windows\\system32\\notepad.exe";
    const std::wstring data_file = environment(L"USERPROFILE") + L"\\.brevix_data.json";
    write_file(data_file,
               "{\n  \"snippets\": {\n    \"General\": {\n      \"addr\": \"12 Main St\\nSpringfield\"\n    "
               "}\n  },\n"
               "  \"expansions\": 0\n}");

    const ULONGLONG shot_start = GetTickCount64();
    Screenshot::take();
    const double shot_cost = seconds_since(shot_start);

    const std::vector<std::pair<POINT, const char*>> brevix_spots = {
        {{300, 30}, "#0e0e0e"}, {{40, 98}, "#ffffff"}, {{400, 480}, "#0e0e0e"}, {{450, 655}, "#0a0a0a"}};
    const std::vector<std::pair<POINT, const char*>> notepad_spots = {{{100, 100}, "#ffffff"}};
    std::vector<double> brevix_times;
    std::vector<double> notepad_times;
    for (int run = 0; run < kRuns; ++run) {
        brevix_times.push_back(start_to_painted(brevix, L"Brevix", brevix_spots).seconds);
        notepad_times.push_back(start_to_painted(notepad, L"Untitled - Notepad", notepad_spots).seconds);
    }
    const double b = median(brevix_times);
    const double n = median(notepad_times);
    std::printf("start to painted window, median of %d (one screenshot takes %.2f s):\n", kRuns, shot_cost);
    std::printf("  brevix.exe  %.2f s\n  notepad.exe %.2f s\n  ratio       %.2f\n", b, n, n > 0 ? b / n : 0);

    HANDLE file =
        CreateFileW(brevix.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    CloseHandle(file);
    std::printf("brevix.exe: %.1f MB (%lld bytes)\n", static_cast<double>(size.QuadPart) / (1024.0 * 1024.0),
                static_cast<long long>(size.QuadPart));

    // Typed keys to expansion, with the whole program switched on.
    const Started running = start_to_painted(brevix, L"Brevix", brevix_spots);
    const HWND window = running.window;
    if (window == nullptr || !click(window, 40, 98) ||
        !wait_until([&] { return colour_at(window, 40, 98) == "#1e1e1e"; }, kPatience)) {
        std::printf("expansion: Brevix could not be switched on\n");
        return 1;
    }
    Notepad pad;
    if (!pad.ready() || !pad.focus()) {
        std::printf("expansion: no Notepad\n");
        return 1;
    }
    std::vector<double> typed;
    std::wstring expected;
    for (int run = 0; run < kRuns; ++run) {
        expected += L"12 Main St\r\nSpringfield ";
        const ULONGLONG start = GetTickCount64();
        // xdotool types the five keys 10 ms apart; its own start is part of the figure.
        type_as_user("addr ");
        typed.push_back(wait_until([&] { return pad.text() == expected; }, kPatience) ? seconds_since(start)
                                                                                      : -1);
    }
    std::printf(
        "typed \"addr \" to expansion shown in Notepad, median of %d: %.3f s (xdotool start included)\n",
        kRuns, median(typed));
    if (argc > 1) {
        std::printf("== %s with brevix.exe running, expansion on\n", argv[1]);
        std::fflush(stdout);
        Program other(widen(argv[1]));
        other.wait_for_exit(300000);
        std::printf("%s", other.output().c_str());
    }
    DeleteFileW(data_file.c_str());
    return 0;
}
