#pragma once
#include <QString>

namespace brevix {

// What the toggle button and the status pill show with expansion off and on.
struct SwitchLook {
    QString toggle_text;
    const char* toggle_fill;
    const char* toggle_text_color;
    QString status_text;
    const char* status_color;
    const char* pill_fill;
    // The state in words, for screen readers.
    QString status_description;
};

SwitchLook switch_look(bool active);

}  // namespace brevix
