/*
 * Checks that the window shrinks to fit a short screen and that the lists, not the form, give up
 * the height. The size calculation is tested with plain numbers, then the real window is laid out
 * on a simulated screen and its controls are measured. That screen is described in a file which
 * main writes and names in the environment before it creates the application.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

#include "app_harness.h"
#include "map_fixtures.h"
#include "ui/category_list_view.h"
#include "ui/shortcut_list_view.h"
#include "ui/window_fit.h"

namespace brevix {
namespace {

TEST(WindowFit, TheDesignedSizeWhereItFitsElseWhatTheFreeAreaHolds) {
    struct Case {
        QRect available;
        QMargins frame;
        QSize size;
    };
    // Margins go left, top, right, bottom, so this is a frame with 30 px above the window.
    const QMargins title_bar(0, 30, 0, 0);
    // The frame is taken off the free area and the designed size is cut to what remains. A height
    // of 770 less 30 leaves exactly 740, and 728 less 30 leaves 698. With margins of 38 and 4, 680
    // leaves 638. In the last case the width shrinks as well: 640 less 4 on either side is 632.
    const Case cases[] = {
        {QRect(0, 0, 1920, 1040), title_bar, QSize(680, 740)},
        {QRect(0, 0, 1366, 770), title_bar, QSize(680, 740)},
        // 1366 x 768 with a 40 px taskbar.
        {QRect(0, 0, 1366, 728), title_bar, QSize(680, 698)},
        // 900 px at 125 %, less a taskbar, on a second screen.
        {QRect(1366, 0, 1152, 680), QMargins(4, 38, 4, 4), QSize(680, 638)},
        {QRect(0, 24, 640, 700), QMargins(4, 38, 4, 4), QSize(632, 658)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitted_window_size(QSize(680, 740), c.available, c.frame), c.size) << c.available.height();
}

// The controls a user must reach.
QList<QWidget*> form_controls(const BrevixApp& app) {
    // The order matters: the table of designed positions below is compared entry by entry, and its
    // index 2 is taken to be the add button.
    QList<QWidget*> controls{app.key_entry(), app.val_entry(),     app.add_btn(),   app.delete_btn(),
                             app.clear_btn(), app.use_count_lbl(), app.toggle_btn()};
    for (QPushButton* button : app.findChildren<QPushButton*>()) {
        if (button->accessibleName().startsWith(QStringLiteral("Insert "))) controls << button;
    }
    return controls;
}

// Whether all of `w` is shown: inside the window and inside every frame that holds it.
bool shown_whole(QWidget* w, QWidget* window) {
    // Everything is mapped to the window's coordinates, so one rectangle can be compared with each
    // parent in turn. A control can lie inside the window and still be cut off by a frame between
    // them.
    const QRect rect(w->mapTo(window, QPoint()), w->size());
    for (QWidget* holder = w->parentWidget(); holder; holder = holder->parentWidget()) {
        if (!QRect(holder->mapTo(window, QPoint()), holder->size()).contains(rect)) return false;
        if (holder == window) break;
    }
    return w->isVisible();
}

TEST(SmallScreen, TheListsGiveWayAndTheFormStaysWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral(".brevix_data.json"));
    ASSERT_TRUE(save_data(testing::map_of({{kGeneralCategory, {{"a", "b"}}}}), 0, path).ok());
    testing::AppParts parts = testing::make_app(path);
    BrevixApp* app = parts.app.get();
    app->show();
    QApplication::processEvents();
    const QRect available = app->screen()->availableGeometry();
    // The window needs 740 px and a title bar of about 30; the simulated screen has 700 free. On a
    // taller screen the checks below would prove nothing.
    ASSERT_LT(available.height(), 740 + 30) << "the test needs a screen too short for the window";
    EXPECT_TRUE(available.contains(app->frameGeometry())) << "window height " << app->height();
    EXPECT_EQ(app->width(), 680);
    for (QWidget* w : form_controls(*app)) {
        EXPECT_TRUE(shown_whole(w, app)) << w->accessibleName().toStdString();
        EXPECT_TRUE(available.contains(QRect(w->mapToGlobal(QPoint()), w->size())))
            << "off the screen: " << w->accessibleName().toStdString();
    }

    // Where the window has its designed size, everything stays where it always was.
    app->resize(680, 740);
    // Lets the layout settle before positions are read.
    QApplication::processEvents();
    const QList<QRect> designed = {
        {40, 627, 110, 34}, {184, 620, 456, 56}, {40, 686, 125, 34}, {173, 686, 80, 34},
        {261, 686, 70, 34}, {548, 686, 92, 34},  {24, 79, 155, 38},  {401, 597, 46, 20},
        {449, 597, 46, 20}, {497, 597, 39, 20},  {538, 597, 53, 20}, {593, 597, 46, 20},
    };
    QList<QRect> placed;
    for (QWidget* w : form_controls(*app)) placed << QRect(w->mapTo(app, QPoint()), w->size());
    EXPECT_EQ(placed, designed);
    // The heights at the designed size, from which the shorter windows are reckoned.
    const int list740 = app->list_frame()->height();
    const int categories740 = app->cat_frame()->height();

    // Shorter, down to what a 700 px free area leaves inside a frame: only the two lists lose height.
    for (const int height : {700, 660, 620}) {
        app->resize(680, height);
        QApplication::processEvents();
        for (QWidget* w : form_controls(*app))
            EXPECT_TRUE(shown_whole(w, app)) << w->accessibleName().toStdString() << " at " << height;
        // At a height of 660 the window is 80 px shorter, so the add button moves up from 686 to
        // 606 and both list frames are 80 px lower than before.
        EXPECT_EQ(app->add_btn()->mapTo(app, QPoint()).y(), designed[2].y() - (740 - height));
        EXPECT_EQ(app->list_frame()->height(), list740 - (740 - height));
        EXPECT_EQ(app->cat_frame()->height(), categories740 - (740 - height));
    }
}

}  // namespace
}  // namespace brevix

// One offscreen screen whose free area is 1366 x 700, as a 768 px screen leaves with a taskbar.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    // Without the file the tests would run on some other screen, so the run fails here.
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1366, "height": 700,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    // Has to be set before QApplication is constructed, because the platform plugin is loaded and
    // configured there.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
