/*
 * Picks the texts and colours for one state of the switch. The button's text names what a click
 * will do while the status names what is so now, hence "Disable" goes with "ON".
 */
#include "ui/switch_look.h"

#include "ui/theme.h"

namespace brevix {

SwitchLook switch_look(bool active) {
    if (active) {
        // Values go by position, and swapped colours would still compile, so keep to the order of
        // the struct's fields.
        return {QStringLiteral("Disable Brevix"),
                theme::kBorder,
                theme::kWhite,
                QStringLiteral("\u25cf ON"),
                theme::kWhite,
                theme::kMuted,
                QStringLiteral("Expansion is on: typed shortcuts are replaced in every program.")};
    }
    return {QStringLiteral("Enable Brevix"),
            theme::kWhite,
            theme::kBlack,
            QStringLiteral("\u25cf OFF"),
            theme::kMuted,
            theme::kEdge,
            QStringLiteral("Expansion is off: nothing typed is replaced.")};
}

}  // namespace brevix
