#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "abbreviation/fake/fake_abbreviation_service.h"
#include "app/brevix_app.h"
#include "app/tray.h"
#include "event_pump.h"
#include "scripted_dialogs.h"
#include "ui/selection.h"

namespace brevix {
namespace {

using namespace std::chrono_literals;
using testing::pump_until;

pid_t spawn(const std::vector<std::string>& args, int keep_fd = -1) {
    const pid_t pid = fork();
    if (pid == 0) {
        // A test that crashes must not leave its X server behind.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (int fd = 3; fd < 256; ++fd) {
            if (fd != keep_fd) close(fd);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// A tray host (wmdocker) on the test's X server for as long as it lives.
class TrayHost final : public QAbstractNativeEventFilter {
public:
    TrayHost() : pid_(spawn({"wmdocker", "-display", std::getenv("DISPLAY")})) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    // wmdocker only notes SIGTERM and looks at the note between X events, so a signal that comes just
    // before it waits for the next event leaves it running; it is killed if it has not ended soon.
    ~TrayHost() override {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        kill(pid_, SIGTERM);
        for (int waited_ms = 0; waited_ms < 5000; waited_ms += 10) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    // Whether Qt has handled the host's announcement that it has started (a MANAGER message to the
    // root). Qt docks every shown icon anew when it does, so an icon shown just before is replaced.
    bool announced() const { return announced_; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (type == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
            reinterpret_cast<const xcb_client_message_event_t*>(event)->type == manager_atom()) {
            // Seen just before Qt handles it; a wait on announced() returns after both.
            announced_ = true;
        }
        return false;
    }

private:
    static xcb_atom_t manager_atom() {
        xcb_connection_t* connection =
            qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 7, "MANAGER"), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    pid_t pid_;
    bool announced_ = false;
};

// Whether a tray host has taken in the tray icon's window: embedding reparents it away from the root.
bool icon_docked() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        // Qt's own window for a tray icon on X11.
        if (widget->objectName() != QStringLiteral("QSystemTrayIconSys") || !widget->internalWinId())
            continue;
        const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, widget->internalWinId()), nullptr),
            &std::free);
        if (tree && tree->parent != tree->root) return true;
    }
    return false;
}

TEST(TrayUnderX11, IsShownWhereATrayRunsAndItsQuitEndsTheProgram) {
    TrayHost host;
    // As where a tray runs when the program starts: the host is up and has said so.
    ASSERT_TRUE(pump_until([&] { return host.announced() && QSystemTrayIcon::isSystemTrayAvailable(); }, 10s))
        << "wmdocker did not offer a tray";
    QTemporaryDir dir;
    BrevixAppDeps deps;
    QPointer<BrevixApp> app;
    auto service = std::make_unique<FakeAbbreviationService>();
    const auto log = service->call_log();
    const FakeAbbreviationService::CallLog& calls = *log;
    service->on_call([&](const std::string&) {
        log->push_back(app && app->isVisible() ? "window shown" : "window gone");
    });
    deps.service = std::move(service);
    deps.dialogs = std::make_unique<testing::ScriptedDialogs>();
    app = new BrevixApp(dir.filePath(QStringLiteral(".brevix_data.json")), std::move(deps));
    app->set_tray_icon(create_tray_icon(*app));
    ASSERT_NE(app->tray_icon(), nullptr);
    EXPECT_TRUE(app->tray_icon()->isVisible());
    EXPECT_TRUE(pump_until(icon_docked, 10s)) << "the icon is not in the tray";
    app->show();

    app->close();
    EXPECT_TRUE(app->isHidden()) << "with a tray, closing hides";
    QSystemTrayIcon* icon = app->tray_icon();
    QTimer::singleShot(0, icon, [icon] { icon->contextMenu()->actions()[2]->trigger(); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(app);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "stop");
}

// The tray host starts after Brevix, goes away and comes back: the icon follows it, closing the window
// follows the tray of that moment, and the window keeps its state throughout.
TEST(TrayUnderX11, FollowsATrayHostThatStartsLaterStopsAndRestarts) {
    ASSERT_TRUE(pump_until([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }, 5s))
        << "a tray host from another test is still running";
    QTemporaryDir dir;
    auto service = std::make_unique<FakeAbbreviationService>();
    const auto log = service->call_log();
    const FakeAbbreviationService::CallLog& calls = *log;
    BrevixAppDeps deps;
    deps.service = std::move(service);
    deps.dialogs = std::make_unique<testing::ScriptedDialogs>();
    BrevixApp app(dir.filePath(QStringLiteral(".brevix_data.json")), std::move(deps));
    const auto* keeper = new TrayKeeper(app);  // owned by the window
    EXPECT_FALSE(keeper->has_tray());
    EXPECT_EQ(app.tray_icon(), nullptr) << "no tray yet";
    app.show();
    app.minimize_to_tray();
    EXPECT_TRUE(app.isMinimized()) << "without a tray, minimising goes to the taskbar";
    app.show_again();
    app.selection().set_current_category(QStringLiteral("Work"));
    app.search_var()->set_text(QStringLiteral("si"));
    app.toggle_active();

    auto host = std::make_unique<TrayHost>();
    ASSERT_TRUE(pump_until([&] { return app.tray_icon() != nullptr; }, 10s))
        << "the icon did not appear when the tray host started";
    EXPECT_TRUE(app.tray_icon()->isVisible());
    EXPECT_TRUE(pump_until(icon_docked, 10s)) << "the icon is not in the tray";
    app.close();
    EXPECT_TRUE(app.isHidden()) << "with the tray now there, closing hides";

    host.reset();
    ASSERT_TRUE(pump_until([&] { return app.tray_icon() == nullptr; }, 10s))
        << "the window still counts on a tray that has gone";
    EXPECT_TRUE(app.isHidden()) << "a tray host going away changes nothing of the window";

    host = std::make_unique<TrayHost>();
    ASSERT_TRUE(pump_until([&] { return app.tray_icon() != nullptr; }, 10s))
        << "the icon did not come back with the restarted tray host";
    EXPECT_TRUE(pump_until(icon_docked, 10s)) << "the icon is not in the restarted tray";
    EXPECT_TRUE(app.isHidden());
    app.show_again();
    EXPECT_EQ(app.current_category(), QStringLiteral("Work"));
    EXPECT_EQ(app.search_var()->text(), QStringLiteral("si"));
    EXPECT_TRUE(app.active());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "start"), 1) << "the tray changes nothing of expansion";
    EXPECT_TRUE(keeper->has_tray());
}

}  // namespace
}  // namespace brevix

// This program brings its own X server, which it stops at the end; each test starts its tray host.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    int fds[2];
    if (pipe(fds) != 0) return 2;
    const pid_t xvfb = brevix::spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                      "640x480x24", "-nolisten", "tcp", "-noreset"},
                                     fds[1]);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
        brevix::stop(xvfb);
        std::fprintf(stderr, "Xvfb did not start\n");
        return 2;
    }
    const std::string display = ":" + number;
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    int status;
    {
        QApplication app(argc, argv);
        status = RUN_ALL_TESTS();
    }
    brevix::stop(xvfb);
    return status;
}
