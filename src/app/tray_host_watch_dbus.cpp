/*
 * Follows one well-known name on the session bus, by signal for its changes and by query for its
 * present state.
 */
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>

#include "app/tray_host_watch.h"

namespace brevix {

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

}  // namespace

void watch_status_notifier_host(QObject& owner, std::function<void()> changed) {
    auto* watcher = new QDBusServiceWatcher(kWatcher, QDBusConnection::sessionBus(),
                                            QDBusServiceWatcher::WatchForOwnerChange, &owner);
    // Fires when the name is taken, dropped or handed over, without telling `changed` which of
    // these happened.
    QObject::connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, &owner,
                     [changed = std::move(changed)] { changed(); });
}

bool status_notifier_host_present() {
    const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    // `interface()` is null without a bus connection, and a failed reply reads as false.
    return bus && bus->isServiceRegistered(kWatcher).value();
}

}  // namespace brevix
