/*
 * Makes the X11 service the one behind the platform-neutral interface.
 */
#include "abbreviation/service.h"
#include "x11_abbreviation_service.h"

namespace brevix {

std::unique_ptr<AbbreviationService> make_abbreviation_service() {
    return std::make_unique<x11::X11AbbreviationService>();
}

}  // namespace brevix
