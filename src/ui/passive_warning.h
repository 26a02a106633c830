#pragma once
#include <QString>

class QWidget;

namespace brevix {

// A warning for a user who is typing in another program: it takes no keyboard focus (a box that did
// would get their next keys, and every later shortcut with them) and waits for a click. A text that
// is already shown is not shown twice, however often its problem recurs.
void show_passive_warning(QWidget* parent, const QString& title, const QString& text);

}  // namespace brevix
