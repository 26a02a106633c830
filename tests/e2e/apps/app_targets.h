#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop.h"

namespace brevix::e2e {

// A real application the user types into, and a way to read back exactly what it holds.
class AppTarget {
public:
    virtual ~AppTarget() = default;
    // Opens an empty place to type in for case `number` (from 1) and gives it the keyboard focus.
    virtual bool begin(int number, std::string& error) = 0;
    // What the application holds since `begin`, once it equals `expected` or a generous timeout passes.
    // What the program itself adds (a terminal's final line break, a byte order mark) is taken off.
    virtual std::string read_back(const std::string& expected) = 0;
    // What the application holds now, when that can be seen without acting on it (a terminal whose
    // program reads key by key, a web page); nothing otherwise.
    virtual std::optional<std::string> content_now() { return std::nullopt; }
    // For a web page: when the field changed to what `content_now()` gives.
    virtual std::optional<std::chrono::steady_clock::time_point> changed_at() { return std::nullopt; }
};

// How a terminal's program reads: whole lines (`cat` as a user runs it), every byte as it comes
// with no echo (for timing: BackSpace then arrives as a byte of its own instead of erasing), or lines
// edited with readline as at a shell's prompt (the arrow keys, Home and End move in the line).
enum class TerminalInput { kLines, kBytes, kReadline };

// The programs of the matrix, by the name of their command.
const std::vector<std::string>& matrix_programs();
// The Debian package that holds `program`'s command, for messages.
std::string package_of(const std::string& program);

std::unique_ptr<AppTarget> make_app_target(const std::string& program, const Desktop& desktop,
                                           std::string& error, TerminalInput input = TerminalInput::kLines);

}  // namespace brevix::e2e
