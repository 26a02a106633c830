/*
 * Picks the session bus address in order of preference, the environment's own, then an existing
 * socket, then an unreachable one, and writes it back into the process's environment.
 */
#include "app/session_bus.h"

#include <QFileInfo>
#include <QtGlobal>

namespace brevix {

namespace {

// libdbus knows no "disabled" transport, so connecting fails at once and never autolaunches.
constexpr char kNoBus[] = "disabled:";

}  // namespace

QByteArray session_bus_address(const QByteArray& current, const QString& runtime_bus_socket) {
    if (!current.isEmpty()) return current;
    if (!runtime_bus_socket.isEmpty() && QFileInfo(runtime_bus_socket).exists()) {
        return "unix:path=" + QFileInfo(runtime_bus_socket).absoluteFilePath().toUtf8();
    }
    return kNoBus;
}

void avoid_session_bus_autolaunch() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // With XDG_RUNTIME_DIR unset or empty the socket path stays empty, which skips the socket
    // check instead of testing /bus at the root.
    const QByteArray address =
        session_bus_address(qgetenv("DBUS_SESSION_BUS_ADDRESS"),
                            runtime.isEmpty() ? QString() : runtime + QStringLiteral("/bus"));
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}

}  // namespace brevix
