#pragma once
#include <QColor>
#include <QSize>

namespace brevix::theme {

inline constexpr QSize kWindowSize{680, 740};
inline constexpr const char* kWindowBackground = "#080808";
// The toolkit's own accent where no colour is set on a widget.
inline constexpr const char* kAccentDarkBlue = "#1f538d";

}  // namespace brevix::theme
