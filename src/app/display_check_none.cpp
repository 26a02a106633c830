/*
 * Accepts any environment; the empty name leaves the platform to Qt.
 */
#include "app/display_check.h"

namespace brevix {

Result<std::string> check_display(const std::function<std::string(const char*)>&) {
    return std::string();
}

}  // namespace brevix
