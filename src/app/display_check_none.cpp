#include "app/display_check.h"

namespace brevix {

Result<> check_display(const std::function<std::string(const char*)>&) {
    return {};
}

}  // namespace brevix
