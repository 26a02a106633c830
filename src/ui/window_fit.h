#pragma once
#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace brevix {

// The size to open a window at on a screen whose free area (without taskbars and panels) is
// `available`, the frame taking `frame` around it: `designed` where it fits, else as much as the free
// area holds. The window's layout decides what gives way.
QSize fitted_window_size(QSize designed, const QRect& available, const QMargins& frame);

// Gives `window` the size fitted_window_size finds on its screen, with the frame the window system
// has given it, or a typical one before it has any, and keeps the frame inside the free area.
void fit_to_screen(QWidget& window, QSize designed);

}  // namespace brevix
