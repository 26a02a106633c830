#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/allocator_tuning.h"
#include "app/appearance.h"
#include "app/application_icon.h"
#include "app/brevix_app.h"
#include "app/command_line.h"
#include "app/display_check.h"
#include "app/exit_signals.h"
#include "app/fonts.h"
#include "app/session_bus.h"
#include "app/single_instance.h"
#include "app/tray.h"
#include "app/wayland_session.h"
#include "store/data_file.h"
#include "store/file_access.h"
#include "store/settings_file.h"

namespace {

// How long --quit waits for the running copy to end.
constexpr int kQuitPatienceMs = 10000;

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace brevix;
    tune_allocator();
    make_created_files_private();
    // Read before Qt starts, so that --help and --version need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine command = parse_command_line(arguments);
    if (command.action == CommandLine::Action::kPrint) {
        print(stdout, command.text);
        return command.exit_status;
    }
    if (command.action == CommandLine::Action::kFail) {
        print(stderr, command.text + QLatin1Char('\n'));
        return command.exit_status;
    }

    // Asks another copy and ends: no window, so no display is needed.
    if (command.options.quit) {
        int qt_argc = argc > 0 ? 1 : 0;
        QCoreApplication core(qt_argc, argv);
        SingleInstance instance(chosen_data_file(command.options.data_file));
        const Result<SingleInstance::Quit> ended = instance.request_quit(kQuitPatienceMs);
        if (!ended) {
            print(stderr, QStringLiteral("brevix: %1\n").arg(QString::fromStdString(ended.error())));
            return 1;
        }
        return 0;
    }

    const Result<std::string> display = check_display([](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    });
    if (!display) {
        print(stderr, QStringLiteral("brevix: %1\n").arg(QString::fromStdString(display.error())));
        return 1;
    }
    if (!display->empty()) qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(*display));
    avoid_session_bus_autolaunch();
    // Qt's own options (-stylesheet, -style, ...) would change Brevix's fixed look; they are not passed on.
    int qt_argc = argc > 0 ? 1 : 0;
    QApplication qt_app(qt_argc, argv);
    QGuiApplication::setDesktopFileName(kApplicationId);
    QGuiApplication::setWindowIcon(application_icon());

    const QString data_file = chosen_data_file(command.options.data_file);
    SingleInstance instance(data_file);
    const Result<SingleInstance::Role> claimed = instance.claim();
    if (!claimed) {
        const QString why = QString::fromStdString(claimed.error());
        // One line on the terminal: the reason, without the advice that follows it in the box.
        print(stderr, QStringLiteral("brevix: %1\n").arg(why.section(QStringLiteral("\n\n"), 0, 0)));
        QMessageBox::critical(nullptr, QStringLiteral("Brevix"), why);
        return 1;
    }
    if (*claimed == SingleInstance::Role::kHandedOver) return 0;

    apply_dark_appearance(qt_app);
    load_custom_fonts();

    auto platform_service = make_abbreviation_service();
    platform_service->set_app_rules_file(
        QFile::encodeName(QFileInfo(data_file).absolutePath() + QStringLiteral("/.brevix_rules"))
            .toStdString());
    auto service = std::make_unique<WaylandAwareService>(
        std::move(platform_service), current_display_session(), make_wayland_abbreviation_service());
    WaylandAwareService& session_service = *service;
    BrevixAppDeps deps;
    deps.service = std::move(service);
    deps.dialogs = make_qt_dialogs();
    deps.autostart = make_autostart(QCoreApplication::applicationFilePath());
    // Wayland gives no program keys typed into another: without an X server there is no chord to take,
    // and no box should say so at every start.
    if (current_display_session() != DisplaySession::kWaylandOnly) {
        deps.hotkey = make_global_hotkey();
        deps.focus = make_focus_return();
    }
    auto app = std::make_unique<BrevixApp>(data_file, std::move(deps));
    BrevixApp* const window = app.get();
    // force_quit hands the window to the event loop to delete; from then on main owns nothing.
    QObject::connect(window, &QObject::destroyed, [&app] { (void)app.release(); });

    session_service.set_note([window = QPointer<BrevixApp>(window)](const std::string& text) {
        if (!window) return;
        window->post([window, text = QString::fromStdString(text)] {
            if (window) window->dialogs().information(window, QStringLiteral("Brevix"), text);
        });
    });
    QObject::connect(&instance, &SingleInstance::show_requested, window, [window] { window->show_again(); });
    QObject::connect(&instance, &SingleInstance::quit_requested, window, [window] { window->force_quit(); });
    // Owned by the window; sets its tray_icon whenever a tray comes or goes.
    auto* tray = new TrayKeeper(*window);

    // Every way to end leads through force_quit: registrations removed, then the loop ends, then the
    // window and its service are destroyed below (threads joined, borrowed keys given back).
    ExitSignals exit_signals;
    QObject::connect(&exit_signals, &ExitSignals::exit_requested, window, [window] { window->force_quit(); });
    QObject::connect(&qt_app, &QCoreApplication::aboutToQuit, window, [window] { window->force_quit(); });

    // Quitting is the window object's own decision (force_quit), not the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);
    if (!command.options.hidden || !tray->has_tray()) window->show();
    QTimer::singleShot(0, window, [window] {
        window->_warn_unreadable_data();
        window->_offer_conflict_copies();
    });
    if (command.options.enable) {
        QTimer::singleShot(0, window, [window] {
            if (!window->active()) window->toggle_active();
        });
    }
    const int status = QApplication::exec();
    app.reset();
    return status;
}
