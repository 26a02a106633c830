#pragma once
#include <QImage>

class QSystemTrayIcon;

namespace brevix {

class BrevixApp;

// The running tray icon, or null when this desktop has no tray.
QSystemTrayIcon* create_tray_icon(BrevixApp& app);

// The icon with its menu, built whether or not a tray is there to show it; not yet shown.
QSystemTrayIcon* make_tray_icon(BrevixApp& app);

// The 64 x 64 picture, drawn anew at every start: a white disc on black with a black "B".
QImage tray_image();

}  // namespace brevix
