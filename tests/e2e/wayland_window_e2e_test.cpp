#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "event_pump.h"
#include "sway_session.h"

namespace brevix::e2e {

// A desktop's StatusNotifierWatcher in its smallest form: it takes every item that registers and
// says that a host shows them, which is what a panel with a tray (waybar, KDE's, GNOME's
// AppIndicator extension) does.
class StandInWatcher final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ host_registered)
    Q_PROPERTY(int ProtocolVersion READ protocol_version)
public:
    QStringList items() const { return items_; }
    void forget() { items_.clear(); }
    bool host_registered() const { return true; }
    int protocol_version() const { return 0; }

public slots:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service) { items_ << service; }
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString&) {}

private:
    QStringList items_;
};

namespace {

using brevix::testing::pump_until;
using wayland_test::SwaySession;
using namespace std::chrono_literals;

// A session bus of the test's own, so that the desktop's tray is the test's stand-in alone.
class PrivateBus {
public:
    explicit PrivateBus(const std::string& folder) : address_("unix:path=" + folder + "/bus") {
        daemon_ = ChildProcess::spawn({"dbus-daemon", "--session", "--nofork", "--address=" + address_},
                                      {{}, folder + "/dbus.log", -1});
    }
    bool ready() {
        return daemon_ &&
               pump_until(
                   [&] { return std::filesystem::exists(address_.substr(std::string("unix:path=").size())); },
                   10s);
    }
    const std::string& address() const { return address_; }

private:
    std::string address_;
    std::unique_ptr<ChildProcess> daemon_;
};

class WaylandWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing = SwaySession::missing_programs();
        for (const char* program : {"dbus-daemon", "gdbus"})
            if (missing.empty() && !program_on_path(program))
                missing = std::string("not installed: ") + program;
        if (!missing.empty()) GTEST_SKIP() << missing;
        static int argc = 1;
        static char name[] = "wayland_window_e2e_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        std::string error;
        sway_ = SwaySession::start(error);
        ASSERT_NE(sway_, nullptr) << error;
        char folder[] = "/tmp/brevix-wayland-window-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        std::filesystem::create_directories(folder_ + "/home");
        std::ofstream(folder_ + "/home/.brevix_data.json") << R"({"snippets": {"General": {"sig": "Ada"}}})";
        bus_ = std::make_unique<PrivateBus>(folder_);
        ASSERT_TRUE(bus_->ready()) << "dbus-daemon did not start";
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus_->address()), QStringLiteral("test")));
        ASSERT_TRUE(connection_->isConnected());
    }

    void TearDown() override {
        program_.reset();
        if (connection_) QDBusConnection::disconnectFromBus(QStringLiteral("test"));
        connection_.reset();
        bus_.reset();
        sway_.reset();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }

    // The real program as a client of sway alone: no X display, nothing said about the platform.
    void launch(const std::vector<std::string>& arguments = {}) {
        const std::string runtime = folder_ + "/runtime";
        std::filesystem::create_directories(runtime);
        chmod(runtime.c_str(), 0700);
        std::vector<std::string> argv = {BREVIX_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        program_ = ChildProcess::spawn(
            argv,
            {{"DISPLAY=", "QT_QPA_PLATFORM=", "XDG_SESSION_TYPE=", "WAYLAND_DISPLAY=" + sway_->display(),
              "XDG_RUNTIME_DIR=" + runtime, "HOME=" + folder_ + "/home", "LANG=C.UTF-8",
              "DBUS_SESSION_BUS_ADDRESS=" + bus_->address(),
              // Qt's Wayland platform leaves objects of libwayland-client at exit, and one of a
              // library unloaded by then, which no suppression can name; the sanitizer's other
              // checks stay, and every other test checks for leaks.
              "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"},
             folder_ + "/brevix.log",
             -1});
        ASSERT_NE(program_, nullptr);
    }

    void start_watcher() {
        ASSERT_TRUE(connection_->registerObject(
            QStringLiteral("/StatusNotifierWatcher"), &watcher_,
            QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(connection_->registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    }

    // Calls a method on the private bus as a panel would, through gdbus; its printed reply.
    std::string call(const std::string& service, const std::string& path, const std::string& method,
                     const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {"gdbus", "call",          "--address", bus_->address(), "--dest",
                                         service, "--object-path", path,        "--method",      method,
                                         "--"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const auto result = run_program(argv, {}, 10s);
        return result && result->status == 0 ? result->output : "";
    }

    // The shell of Brevix's main window in sway's tree ("xdg_shell" for a Wayland client), empty
    // while there is none. The main window is tiled; its message boxes float.
    std::string main_window_shell() {
        const QJsonDocument tree = QJsonDocument::fromJson(QByteArray::fromStdString(sway_->tree()));
        std::function<std::string(const QJsonObject&)> find = [&](const QJsonObject& node) {
            if (node.value(QStringLiteral("app_id")).toString() == QStringLiteral("org.brevix.Brevix") &&
                node.value(QStringLiteral("type")).toString() == QStringLiteral("con"))
                return node.value(QStringLiteral("shell")).toString().toStdString();
            for (const char* children : {"nodes", "floating_nodes"}) {
                for (const QJsonValue& child : node.value(QLatin1String(children)).toArray()) {
                    if (std::string shell = find(child.toObject()); !shell.empty()) return shell;
                }
            }
            return std::string();
        };
        return find(tree.object());
    }

    std::unique_ptr<SwaySession> sway_;
    std::string folder_;
    std::unique_ptr<PrivateBus> bus_;
    std::unique_ptr<QDBusConnection> connection_;
    StandInWatcher watcher_;
    std::unique_ptr<ChildProcess> program_;
};

TEST_F(WaylandWindow, WithoutXTheWindowIsAWaylandClientItsIconFollowsTheTrayAndItsMenuQuits) {
    launch();
    std::string shell;
    ASSERT_TRUE(
        pump_until([&] { return !(shell = main_window_shell()).empty() || !program_->running(); }, 20s))
        << "the window did not map (see " << folder_ << "/brevix.log)";
    ASSERT_TRUE(program_->running());
    EXPECT_EQ(shell, "xdg_shell");

    // A panel with a tray starts after Brevix: the icon is shown to it without any other prompt.
    start_watcher();
    ASSERT_TRUE(pump_until([&] { return !watcher_.items().isEmpty(); }, 10s)) << "no item registered";

    // The panel restarts: the icon registers with it again.
    ASSERT_TRUE(connection_->unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    watcher_.forget();
    ASSERT_TRUE(connection_->registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    ASSERT_TRUE(pump_until([&] { return !watcher_.items().isEmpty(); }, 10s)) << "not registered again";
    const std::string item = watcher_.items().front().toStdString();

    // The panel reads the item's menu and clicks Quit.
    const std::string menu_reply = call(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get",
                                        {"org.kde.StatusNotifierItem", "Menu"});
    const QRegularExpressionMatch menu_path =
        QRegularExpression(QStringLiteral("objectpath '([^']+)'")).match(QString::fromStdString(menu_reply));
    ASSERT_TRUE(menu_path.hasMatch()) << menu_reply;
    const std::string menu = menu_path.captured(1).toStdString();
    const std::string layout = call(item, menu, "com.canonical.dbusmenu.GetLayout", {"0", "-1", "[]"});
    const QRegularExpressionMatch quit =
        QRegularExpression(QStringLiteral(R"(\((\d+), \{[^}]*'label': <'Quit'>)"))
            .match(QString::fromStdString(layout));
    ASSERT_TRUE(quit.hasMatch()) << layout;
    call(item, menu, "com.canonical.dbusmenu.Event", {quit.captured(1).toStdString(), "clicked", "<0>", "0"});
    std::optional<int> status;
    EXPECT_TRUE(pump_until([&] { return (status = program_->wait(10ms)).has_value(); }, 10s))
        << "Quit in the tray menu did not end the program";
    EXPECT_EQ(status, 0);
}

// Started hidden where a tray already is, the program shows its icon only.
TEST_F(WaylandWindow, StartedHiddenBesideATrayItShowsTheIconAndNoWindow) {
    start_watcher();
    launch({"--hidden"});
    ASSERT_TRUE(pump_until([&] { return !watcher_.items().isEmpty() || !program_->running(); }, 20s))
        << "no item registered (see " << folder_ << "/brevix.log)";
    ASSERT_TRUE(program_->running());
    pump_until([] { return false; }, 1s);
    ASSERT_NE(sway_->tree(), "");
    EXPECT_EQ(main_window_shell(), "");
}

}  // namespace
}  // namespace brevix::e2e

#include "wayland_window_e2e_test.moc"
