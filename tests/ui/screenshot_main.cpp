/*
 * Saves a picture of the main window filled with sample snippets. It loads the fonts, writes the
 * sample map to a data file in a temporary directory, and starts a BrevixApp on that file with a
 * fake service and scripted dialogs. The order matters: the data must be on disk before the window
 * is built, and a row is selected before the window is grabbed. It exits with 2 for wrong
 * arguments and 1 when a font, the data file or the picture fails.
 */
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

#include "abbreviation/fake/fake_abbreviation_service.h"
#include "app/appearance.h"
#include "app/brevix_app.h"
#include "scripted_dialogs.h"

// Renders the main window with a small sample map into the PNG named on the command line.
int main(int argc, char** argv) {
    using namespace brevix;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FONT_DIR OUTPUT.png\n", argv[0]);
        return 2;
    }
    QApplication qt_app(argc, argv);
    apply_dark_appearance(qt_app);
    const QDir fonts(QString::fromLocal8Bit(argv[1]));
    for (const char* file : {"Teko-Light.ttf", "Outfit-ExtraLight.ttf"}) {
        // addApplicationFont() returns -1 on failure. Stopping here avoids a picture drawn in some
        // substitute font. It needs the QApplication made above.
        if (QFontDatabase::addApplicationFont(fonts.filePath(QString::fromLatin1(file))) < 0) {
            std::fprintf(stderr, "cannot load font %s\n", file);
            return 1;
        }
    }

    CategoryMap map;
    Category& general = map[kGeneralCategory];
    general.insert_or_assign(QStringLiteral("addr"), QStringLiteral("221B Baker Street\nLondon NW1 6XE"));
    const QString signature = QStringLiteral("Best regards,\nAlex Morgan");
    general.insert_or_assign(QStringLiteral("sig"), signature);
    general.insert_or_assign(QStringLiteral("today"), QStringLiteral("Today is (day), (date)"));
    general.insert_or_assign(
        QStringLiteral("mtg"),
        QStringLiteral("Could we move our meeting to (day) at (time)? Let me know what suits "
                       "you best and I will send an invitation."));
    general.insert_or_assign(QStringLiteral("thx"), QStringLiteral("Thank you very much!"));
    map[QStringLiteral("Work")].insert_or_assign(QStringLiteral("standup"),
                                                 QStringLiteral("Yesterday: \nToday: "));
    map[QStringLiteral("Personal")].insert_or_assign(QStringLiteral("ph"),
                                                     QStringLiteral("+44 20 7946 0958"));

    // Declared before the app, so the directory is removed only after the window is destroyed.
    QTemporaryDir dir;
    const QString data_file = dir.filePath(QStringLiteral(".brevix_data.json"));
    if (!save_data(map, 128, data_file)) return 1;

    BrevixAppDeps deps;
    deps.service = std::make_unique<FakeAbbreviationService>();
    deps.dialogs = std::make_unique<testing::ScriptedDialogs>();
    BrevixApp app(data_file, std::move(deps));
    app.show();
    // Passes the same text as stored under "sig", so the picture shows a selected row.
    app._select_row(QStringLiteral("sig"), signature);
    // Lets pending layout and paint events run before the grab.
    QApplication::processEvents();
    // QPixmap::save() picks the image format from the file name's suffix.
    if (!app.grab().save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
