#pragma once
#include <QObject>
#include <functional>

namespace brevix {

// Calls `changed` whenever a StatusNotifierItem host may have come or gone: Qt on Linux shows a tray
// icon that way whenever the host's watcher holds its name on the session bus (on Wayland the only
// kind of tray). The watch lives as long as `owner`. Does nothing where there is no session bus.
void watch_status_notifier_host(QObject& owner, std::function<void()> changed);

// Whether that watcher is on the session bus now; true where trays are not found that way.
bool status_notifier_host_present();

}  // namespace brevix
