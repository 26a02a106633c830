/*
 * Ignores the callback and always reports a host as present.
 */
#include "app/tray_host_watch.h"

namespace brevix {

void watch_status_notifier_host(QObject&, std::function<void()>) {}

bool status_notifier_host_present() {
    return true;
}

}  // namespace brevix
