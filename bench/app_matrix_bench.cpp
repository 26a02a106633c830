// Times expansions into real applications under a private Xvfb with openbox, driven through the real
// program: from the ending key (pressed through XTEST by this program) until the whole text is in the
// target, for texts of 20, 200 and 1,000 characters.
// Usage: app_matrix_bench [--runs N] [--method auto|type|paste] [program ...]   (default: all programs)
// How it is seen: terminals run a program that reads every byte (so the clock stops when the last byte
// arrives); web pages post the field's value with how long ago it changed, so the clock stops at that
// change (to within the post's way to this program, about a millisecond); editors and
// LibreOffice are saved with Ctrl+S once the program reports the expansion, so their figure is an upper
// bound that includes that report and the save.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app_targets.h"
#include "brevix_program.h"
#include "desktop.h"

namespace {

using namespace brevix::e2e;
using Clock = std::chrono::steady_clock;

constexpr int kLengths[] = {20, 200, 1000};

// Printable ASCII only, so that every program can be given it by typing as well as by pasting.
std::string sample_text(int length) {
    const std::string alphabet = "The quick brown fox jumps over the lazy dog 0123456789 ,.;:!?()-+=/";
    std::string text;
    for (std::size_t i = 0; static_cast<int>(text.size()) < length; ++i)
        text += alphabet[(i * 7) % alphabet.size()];
    return text;
}

std::string shortcut_for(int length) {
    return "bench" + std::to_string(length);
}

// The user's rules file that forces one method in every program of the matrix.
std::string rules_for(const std::string& method) {
    if (method == "auto") return {};
    std::string rules;
    for (const char* window_class : {"xterm", "lxterminal", "mousepad", "featherpad", "firefox-esr",
                                     "firefox", "chromium", "libreoffice", "libreoffice-writer", "soffice"}) {
        rules += std::string(window_class) + " = " + method + "\n";
    }
    return rules;
}

const char* how_seen(const std::string& program) {
    if (program == "xterm" || program == "lxterminal") return "last byte read by the terminal's program";
    if (program == "firefox-esr" || program == "chromium") return "until the field's last change";
    return "upper bound: until saved with Ctrl+S after the report";
}

bool press_space(Display* display) {
    const KeyCode space = XKeysymToKeycode(display, XK_space);
    if (space == 0) return false;
    XTestFakeKeyEvent(display, space, True, CurrentTime);
    XTestFakeKeyEvent(display, space, False, CurrentTime);
    XFlush(display);
    return true;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Milliseconds from the ending key to the whole text in the target; negative when it never arrived exact.
double time_one(const Desktop& desktop, const BrevixProgram& brevix, AppTarget& target, Display* display,
                const std::string& program, int length, std::int64_t& count) {
    const std::string expected = sample_text(length) + " ";
    if (!desktop.session().type(shortcut_for(length), 20)) return -1;
    const auto start = Clock::now();
    if (!press_space(display)) return -1;
    double milliseconds = -1;
    if (program == "xterm" || program == "lxterminal") {
        if (wait_until([&] { return ends_with(target.content_now().value_or(""), expected); }, 30s))
            milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    } else if (program == "firefox-esr" || program == "chromium") {
        if (wait_until([&] { return target.content_now() == expected; }, 30s)) {
            if (const auto changed = target.changed_at())
                milliseconds = std::chrono::duration<double, std::milli>(*changed - start).count();
        }
    } else {
        brevix.wait_for_count(count + 1, 30s);
        if (target.read_back(expected) == expected)
            milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    ++count;
    brevix.wait_for_count(count, 30s);
    count = brevix.count();
    return milliseconds;
}

int bench_program(const std::string& program, const std::string& method, int runs) {
    std::string error;
    auto desktop = Desktop::start(error);
    if (!desktop) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return 1;
    }
    BrevixProgram::Shortcuts shortcuts;
    for (int length : kLengths) shortcuts.emplace_back(shortcut_for(length), sample_text(length));
    auto brevix = BrevixProgram::start(*desktop, shortcuts, error, rules_for(method));
    auto target = brevix ? make_app_target(program, *desktop, error, TerminalInput::kBytes) : nullptr;
    Display* display = target ? XOpenDisplay(desktop->session().display().c_str()) : nullptr;
    if (!display) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(),
                     error.empty() ? "cannot open the display" : error.c_str());
        return 1;
    }
    std::int64_t count = brevix->count();
    int number = 0;
    for (int length : kLengths) {
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
            if (!target->begin(++number, error)) {
                std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
                continue;
            }
            const double ms = time_one(*desktop, *brevix, *target, display, program, length, count);
            if (ms >= 0) times.push_back(ms);
        }
        if (times.empty()) {
            std::printf("%-12s %-6s %5d   never arrived exact (%d runs)\n", program.c_str(), method.c_str(),
                        length, runs);
        } else {
            std::printf("%-12s %-6s %5d   median %8.1f ms  min %8.1f  max %8.1f  exact %zu/%d  (%s)\n",
                        program.c_str(), method.c_str(), length, median(times),
                        *std::min_element(times.begin(), times.end()),
                        *std::max_element(times.begin(), times.end()), times.size(), runs, how_seen(program));
        }
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::string method = "auto";
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--method") && i + 1 < argc) {
            method = argv[++i];
        } else {
            programs.emplace_back(argv[i]);
        }
    }
    if (method != "auto" && method != "type" && method != "paste") {
        std::fprintf(stderr, "--method is auto, type or paste\n");
        return 2;
    }
    if (programs.empty()) programs = matrix_programs();
    int status = 0;
    for (const auto& program : programs) status |= bench_program(program, method, runs);
    return status;
}
