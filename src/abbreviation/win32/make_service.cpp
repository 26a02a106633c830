/*
 * Supplies the service factories for Windows: one makes the Win32 service, the Wayland one returns
 * null.
 */
#include <memory>

#include "abbreviation/service.h"
#include "win32_service.h"

namespace brevix {

std::unique_ptr<AbbreviationService> make_abbreviation_service() {
    return std::make_unique<win32::Win32AbbreviationService>();
}

std::unique_ptr<AbbreviationService> make_wayland_abbreviation_service() {
    return nullptr;
}

}  // namespace brevix
