#pragma once
#include <QString>
#include <memory>

#include "base/result.h"

namespace brevix {

// Starting Brevix when the user signs in, hidden in the tray with expansion on, the way the desktop
// does it: an XDG autostart entry on Linux, the per-user Run value on Windows (the one the installer
// writes).
class Autostart {
public:
    virtual ~Autostart() = default;
    virtual bool enabled() const = 0;
    virtual Result<> set_enabled(bool on) = 0;
};

// For the program at `program` (its absolute path).
std::unique_ptr<Autostart> make_autostart(const QString& program);

// The arguments of a start at sign-in.
inline constexpr const char* kSignInArguments = "--hidden --enable";

}  // namespace brevix
