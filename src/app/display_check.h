#pragma once
#include <functional>
#include <string>

#include "base/result.h"

namespace brevix {

// Whether a graphical display can be asked for at all, from the environment read through `variable`
// (empty when unset): Qt ends the process with an abort when its platform finds none, so this is
// asked before Qt starts. Windows always has its desktop.
// The value is the platform Qt must be told to use, empty to leave the choice to Qt: where only a
// Wayland display is there and nothing was asked for, "wayland", since Qt tries X11 alone unless the
// session says it is Wayland (XDG_SESSION_TYPE).
Result<std::string> check_display(const std::function<std::string(const char*)>& variable);

}  // namespace brevix
