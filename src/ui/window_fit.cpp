#include "ui/window_fit.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "ui/theme.h"

namespace brevix {

QSize fitted_window_size(QSize designed, const QRect& available, const QMargins& frame) {
    const QSize room = available.size().shrunkBy(frame);
    return {std::min(designed.width(), room.width()), std::min(designed.height(), room.height())};
}

void fit_to_screen(QWidget& window, QSize designed) {
    const QScreen* screen = window.screen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    // Until the window has been shown, a window manager has not framed it yet.
    const QMargins frame = outer == inner
                               ? theme::kTypicalFrame
                               : QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                          outer.right() - inner.right(), outer.bottom() - inner.bottom());
    const QSize size = fitted_window_size(designed, available, frame);
    if (size == window.size()) return;
    window.resize(size);
    if (!window.isVisible()) return;
    const QRect framed = window.frameGeometry();
    if (available.contains(framed)) return;
    // Moved only as far as it takes to bring the frame back onto the free area.
    const int x = std::clamp(framed.left(), available.left(),
                             std::max(available.left(), available.right() - framed.width() + 1));
    const int y = std::clamp(framed.top(), available.top(),
                             std::max(available.top(), available.bottom() - framed.height() + 1));
    window.move(x, y);
}

}  // namespace brevix
