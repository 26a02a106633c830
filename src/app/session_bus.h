#pragma once
#include <QByteArray>
#include <QString>

namespace brevix {

// The D-Bus session bus address Brevix runs with. Without one, the D-Bus library "autolaunches" a bus
// (dbus-launch and a dbus-daemon that outlive the program) when Qt looks for a tray or a theme. A bus
// named by the environment, or the user's bus socket in the runtime folder, is used as it is;
// otherwise the address is one that cannot be reached, so nothing is launched.
QByteArray session_bus_address(const QByteArray& current, const QString& runtime_bus_socket);

// Sets DBUS_SESSION_BUS_ADDRESS before Qt starts, as above.
void avoid_session_bus_autolaunch();

}  // namespace brevix
