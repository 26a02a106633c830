#pragma once
#include <QMargins>
#include <Qt>

class QBoxLayout;
class QWidget;

namespace brevix {

// A layout holding only `widget`, with `pad` of outer spacing around it: the way a widget keeps
// its distance from its neighbours whatever its own fill.
QBoxLayout* padded(QWidget* widget, const QMargins& pad, Qt::Alignment align = {});

}  // namespace brevix
