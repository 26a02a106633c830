#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include "app/appearance.h"
#include "app/brevix_app.h"
#include "app/fonts.h"
#include "app/tray.h"
#include "store/data_file.h"

int main(int argc, char* argv[]) {
    using namespace brevix;
    // Brevix takes no command-line options; Qt's own (-stylesheet, -style, ...) would change its fixed look.
    int qt_argc = argc > 0 ? 1 : 0;
    QApplication qt_app(qt_argc, argv);
    DATA_FILE();
    apply_dark_appearance(qt_app);
    load_custom_fonts();

    BrevixAppDeps deps;
    deps.service = make_abbreviation_service();
    deps.service->set_app_rules_file(
        (QFileInfo(DATA_FILE()).absolutePath() + "/.brevix_rules").toStdString());
    deps.dialogs = make_qt_dialogs();
    auto* app = new BrevixApp(std::move(deps));
    app->tray_icon = create_tray_icon(*app);
    // Quitting is the window object's own decision (force_quit), not the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);
    app->show();
    QTimer::singleShot(0, app, [app] { app->_warn_unreadable_data(); });
    return QApplication::exec();
}
