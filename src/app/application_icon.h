#pragma once
#include <QIcon>
#include <QString>

namespace brevix {

// The name the desktop knows Brevix by: its .desktop file, icon and metadata are named after it.
inline const QString kApplicationId = QStringLiteral("org.brevix.Brevix");

// The application icon at every size it is drawn at, from the program's own resources.
QIcon application_icon();

}  // namespace brevix
