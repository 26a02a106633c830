#pragma once

class QSystemTrayIcon;

namespace brevix {

class BrevixApp;

// The running tray icon, or null when this desktop has no tray.
QSystemTrayIcon* create_tray_icon(BrevixApp& app);

}  // namespace brevix
