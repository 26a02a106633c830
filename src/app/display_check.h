#pragma once
#include <functional>
#include <string>

#include "base/result.h"

namespace brevix {

// Whether a graphical display can be asked for at all, from the environment read through `variable`
// (empty when unset): Qt ends the process with an abort when its platform finds none, so this is
// asked before Qt starts. Windows always has its desktop.
Result<> check_display(const std::function<std::string(const char*)>& variable);

}  // namespace brevix
