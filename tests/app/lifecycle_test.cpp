/*
 * Checks what closing, minimising and quitting do to the window and to the service behind it, and
 * what the tray menu and tray picture hold. The fixture's hook writes notes into the same log the
 * fake service keeps, so one list shows both the call and whether the window was still on screen
 * at that moment. Tests that end the program run the real event loop, started with the ending
 * already queued, and read the log after the window is gone. The picture tests use no fixture and
 * look at pixels alone.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>

#include "app/brevix_app.h"
#include "app/tray.h"
#include "app_harness.h"
#include "qt_print.h"
#include "ui/selection.h"

namespace brevix {
namespace {

// A shown window with the fake service, whose call log also notes whether the window was still on
// screen when the service was stopped or emptied.
class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        testing::AppParts parts = testing::make_app(dir.filePath(QStringLiteral(".brevix_data.json")));
        log = parts.calls;
        dialogs = parts.dialogs;
        // The note follows the call it belongs to, so a stop with the window on screen reads
        // "stop", "window shown". The pointer is tested first because it is null before the window
        // is handed over and again once the window is destroyed.
        parts.service->on_call([this](const std::string& call) {
            if (call == "stop" || call == "remove_all")
                log->push_back(app && app->isVisible() ? "window shown" : "window gone");
        });
        // Ownership leaves the unique_ptr here because a window that ends the program is destroyed
        // on its own; a second owner would delete it twice.
        app = parts.app.release();
        ASSERT_TRUE(applied(
            app->store().set_shortcut(QStringLiteral("Work"), QStringLiteral("sig"), QStringLiteral("Ann"))));
        app->show();
    }
    // After a test that ended the program the pointer is already null, and deleting null does
    // nothing.
    void TearDown() override { delete app.data(); }

    testing::ScriptedDialogs* dialogs = nullptr;

    // Builds the icon directly, since create_tray_icon gives null on a platform without a tray.
    void with_tray() { app->set_tray_icon(make_tray_icon(*app)); }

    // Runs the event loop until the program ends; false when it had to be stopped.
    static bool runs_to_the_end() {
        // A program that ends by itself makes exec return 0. If nothing ends it within five
        // seconds, this exit makes it return 1 and the test fails instead of hanging.
        QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
        return QApplication::exec() == 0;
    }

    // What the user left in the window, to compare after it comes back.
    struct State {
        QString category, search, key, text;
        bool active;
        // The defaulted comparison covers each member, so a field added to State is compared
        // without further work.
        bool operator==(const State&) const = default;
    };
    State state() const {
        return {app->current_category(), app->search_var()->text(), app->key_entry()->text(),
                app->val_entry()->toPlainText(), app->active()};
    }
    // Leaves an entry half typed and not saved, so that it can come back only if the window kept
    // it. The log is cleared last: switching on makes calls of its own, and the tests expect to
    // see just what follows.
    void leave_some_state() {
        app->selection().set_current_category(QStringLiteral("Work"));
        app->search_var()->set_text(QStringLiteral("si"));
        app->key_entry()->setText(QStringLiteral("half"));
        app->val_entry()->setPlainText(QStringLiteral("typed"));
        app->toggle_active();
        ASSERT_TRUE(app->active());
        calls().clear();
    }

    QTemporaryDir dir;
    // Shared with the service, so the log can still be read after the window and its service are
    // destroyed.
    std::shared_ptr<FakeAbbreviationService::CallLog> log;
    // Each call the window made of the service; after a stop or remove_all, whether the window showed.
    FakeAbbreviationService::CallLog& calls() { return *log; }
    // Turns null when the window is destroyed, which is how the tests tell a hidden window from a
    // deleted one.
    QPointer<BrevixApp> app;
};

TEST_F(Lifecycle, WithATrayClosingAndMinimisingHideAndTheWindowComesBackAsItWas) {
    with_tray();
    leave_some_state();
    const State before = state();
    // The unary plus turns both lambdas into plain function pointers; without it they have
    // different types and the list could not be deduced.
    for (const auto leave : {+[](BrevixApp& a) { a.close(); }, +[](BrevixApp& a) { a.minimize_to_tray(); }}) {
        leave(*app);
        // Carries out any deletion the close may have scheduled, so the next check proves that the
        // window really survived.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(app);
        EXPECT_TRUE(app->isHidden());
        EXPECT_FALSE(app->isMinimized());
        EXPECT_TRUE(calls().empty()) << "expansion goes on while hidden";

        app->show_again();
        EXPECT_TRUE(app->isVisible());
        EXPECT_EQ(state(), before);
    }
}

TEST_F(Lifecycle, WithoutATrayMinimisingGoesToTheTaskbarAndComesBackMaximisedIfItWas) {
    app->showMaximized();
    app->minimize_to_tray();
    EXPECT_TRUE(app->isMinimized());
    EXPECT_FALSE(app->isHidden());
    // Coming back has to drop the minimised state alone; a plain return to normal size would lose
    // the maximised one.
    app->show_again();
    EXPECT_FALSE(app->isMinimized());
    EXPECT_TRUE(app->isMaximized());
    EXPECT_TRUE(calls().empty());
}

TEST_F(Lifecycle, WithoutATrayClosingEndsTheProgramAfterRemovingEveryRegistration) {
    leave_some_state();
    // The close has to happen inside the running loop, because a request to quit made before exec
    // has no effect.
    QTimer::singleShot(0, app, [this] { app->close(); });
    EXPECT_TRUE(runs_to_the_end());
    EXPECT_FALSE(app) << "the window is destroyed";
    // Guards the two reads below, which would otherwise run past the end of a short log.
    ASSERT_GE(calls().size(), 2u);
    EXPECT_EQ(calls()[0], "stop");
    EXPECT_EQ(calls()[1], "window shown");
}

TEST_F(Lifecycle, TrayMenuHasShowAsItsBoldDefaultThenSettingsAndQuit) {
    with_tray();
    QSystemTrayIcon* icon = app->tray_icon();
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Brevix"));
    EXPECT_FALSE(icon->icon().isNull());
    ASSERT_NE(icon->contextMenu(), nullptr);
    const QList<QAction*> actions = icon->contextMenu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Show Brevix"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Settings\u2026"));
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Quit"));
    EXPECT_EQ(icon->contextMenu()->defaultAction(), actions[0]);
    EXPECT_TRUE(actions[0]->font().bold());
    EXPECT_FALSE(actions[2]->font().bold());
    // Settings opens the dialog once the menu is done.
    actions[1]->trigger();
    // Triggering the action only posts the request, so the dialog appears when the events are
    // processed.
    QApplication::processEvents();
    ASSERT_FALSE(dialogs->shown.empty());
    EXPECT_EQ(dialogs->shown.back().kind, QStringLiteral("settings"));
}

TEST_F(Lifecycle, ShowBrevixAndActivatingTheIconPostTheShowing) {
    with_tray();
    leave_some_state();
    const State before = state();
    QSystemTrayIcon* icon = app->tray_icon();
    const auto show_entry = [icon] { icon->contextMenu()->actions()[0]->trigger(); };
    // Emits the signal a click on the icon would give, as there is no real tray to click in.
    const auto click = [icon] { emit icon->activated(QSystemTrayIcon::Trigger); };
    for (const std::function<void()>& gesture :
         {std::function<void()>(show_entry), std::function<void()>(click)}) {
        app->on_closing();
        ASSERT_TRUE(app->isHidden());
        gesture();
        EXPECT_TRUE(app->isHidden()) << "tray actions only post";
        QCoreApplication::processEvents();
        EXPECT_TRUE(app->isVisible());
        EXPECT_EQ(state(), before);
    }
    // Shown already: it stays shown.
    show_entry();
    QCoreApplication::processEvents();
    EXPECT_TRUE(app->isVisible());
    EXPECT_TRUE(calls().empty());
}

TEST_F(Lifecycle, QuitTakesTheIconAwayThenRemovesRegistrationsBeforeTheWindowGoes) {
    with_tray();
    leave_some_state();
    QSystemTrayIcon* icon = app->tray_icon();
    // Makes sure the icon counts as shown, so that finding it hidden after Quit means something.
    icon->show();
    QTimer::singleShot(0, icon, [this, icon] {
        icon->contextMenu()->actions()[2]->trigger();
        EXPECT_FALSE(icon->isVisible()) << "the icon goes first";
        EXPECT_TRUE(calls().empty()) << "the rest is posted";
    });
    EXPECT_TRUE(runs_to_the_end());
    EXPECT_FALSE(app);
    ASSERT_GE(calls().size(), 2u);
    EXPECT_EQ(calls()[0], "stop");
    EXPECT_EQ(calls()[1], "window shown");
}

TEST_F(Lifecycle, NoTrayIconWhereThereIsNoTray) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the offscreen platform has no tray";
    EXPECT_EQ(create_tray_icon(*app), nullptr);
}

TEST(TrayImage, IsAWhiteDiscOnBlackWithABlackLetterFromItsTopLeft) {
    const QImage image = tray_image();
    ASSERT_EQ(image.size(), QSize(64, 64));
    EXPECT_FALSE(image.hasAlphaChannel());
    const auto white = [&](int x, int y) { return image.pixelColor(x, y) == QColor(0xff, 0xff, 0xff); };
    const auto black = [&](int x, int y) { return image.pixelColor(x, y) == QColor(0x00, 0x00, 0x00); };
    // The disc has its centre at (32, 32) and a radius of 24: (8, 32) is 24 away and still white,
    // while (7, 32) is 25 away and black.
    for (const QPoint p : {QPoint(0, 0), QPoint(63, 63), QPoint(8, 8), QPoint(56, 8), QPoint(7, 32),
                           QPoint(57, 32), QPoint(32, 7), QPoint(32, 57)}) {
        EXPECT_TRUE(black(p.x(), p.y())) << p.x() << "," << p.y();
    }
    for (const QPoint p : {QPoint(8, 32), QPoint(56, 32), QPoint(32, 8), QPoint(32, 56), QPoint(12, 32),
                           QPoint(32, 14), QPoint(50, 40)}) {
        EXPECT_TRUE(white(p.x(), p.y())) << p.x() << "," << p.y();
    }
    // The letter's ink lies below and right of its top left, and there is some.
    int ink = 0;
    for (int y = 10; y < 54; ++y) {
        for (int x = 10; x < 54; ++x) {
            if (qGray(image.pixel(x, y)) >= 128) continue;
            const int dx = x - 32, dy = y - 32;
            // Stays within 20 of the centre, so the black outside the disc is not taken for ink.
            // The corner (10, 10) is dropped, as 22 * 22 + 22 * 22 = 968 is more than 400.
            if (dx * dx + dy * dy > 20 * 20) continue;
            ++ink;
            EXPECT_GE(x, 22) << x << "," << y;
            EXPECT_GE(y, 18) << x << "," << y;
        }
    }
    EXPECT_GT(ink, 10);
}

// The tray shows the picture at 16 or 32 px: the letter must still be there, on a light taskbar and a
// dark one alike (the black around the disc keeps it apart from either).
TEST(TrayImage, TheLetterStillReadsAtSixteenAndThirtyTwoPixels) {
    for (const int side : {16, 32}) {
        const QImage small = tray_image().scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        int dark_inside = 0;
        int inside = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                // Measures from pixel centres, hence the half. The circle looked at has 0.3 of the
                // side as its radius, 4.8 at 16 px, which lies inside the disc's scaled radius of
                // 6.
                const double dx = (x + 0.5) - side / 2.0, dy = (y + 0.5) - side / 2.0;
                if (dx * dx + dy * dy > (side * 0.3) * (side * 0.3)) continue;
                ++inside;
                if (qGray(small.pixel(x, y)) < 128) ++dark_inside;
            }
        }
        // At least a fifth must be dark. At 16 px the circle holds 76 pixels, so 16 of them have
        // to be.
        EXPECT_GE(dark_inside * 5, inside) << side << " px: the letter is all but gone";
    }
}

}  // namespace
}  // namespace brevix
