#include "app/tray.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include "app/brevix_app.h"
#include "app/tray_host_watch.h"

namespace brevix {

namespace {

constexpr int kImageSide = 64;
const QRect kDiscBounds(QPoint(8, 8), QPoint(56, 56));
const QPoint kLetterTopLeft(22, 18);
constexpr int kLetterPx = 30;

}  // namespace

QImage tray_image() {
    QImage image(kImageSide, kImageSide, QImage::Format_RGB32);
    image.fill(QColor(0x00, 0x00, 0x00));
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xff, 0xff, 0xff));

    // The disc covers the pixels of both corners, as the box's pixels 8 to 56 inclusive. Qt's fill
    // rule drops the top row of the exact box [8, 57), so it grows by a hair on every side.
    constexpr qreal kHair = 0.01;
    painter.drawEllipse(QRectF(kDiscBounds.topLeft(), kDiscBounds.bottomRight() + QPointF(1, 1))
                            .adjusted(-kHair, -kHair, kHair, kHair));
    painter.setPen(QColor(0x00, 0x00, 0x00));
    // The system font at its own size left a "B" of a few pixels that vanished when the tray shrank the
    // picture to 16 px (under wine it was not there at all): a bold letter that fills the disc's middle.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(kLetterPx);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(kLetterTopLeft, QSize(kImageSide, kImageSide)), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("B"));
    return image;
}

QSystemTrayIcon* make_tray_icon(BrevixApp& app) {
    auto* icon = new QSystemTrayIcon(QIcon(QPixmap::fromImage(tray_image())), &app);
    icon->setToolTip(QStringLiteral("Brevix"));

    // A popup parented to the window goes with it; the tray icon does not own its menu.
    auto* menu = new QMenu(&app);
    QAction* show_action = menu->addAction(QStringLiteral("Show Brevix"));
    QFont bold = show_action->font();
    bold.setBold(true);
    show_action->setFont(bold);
    menu->setDefaultAction(show_action);
    QAction* settings_action = menu->addAction(QStringLiteral("Settings\u2026"));
    QAction* quit_action = menu->addAction(QStringLiteral("Quit"));
    icon->setContextMenu(menu);

    // Tray actions only post: the window may be deleted by what they start, and must not be while
    // the menu that triggered it is still delivering the signal.
    QObject::connect(show_action, &QAction::triggered, icon,
                     [&app] { app.post([&app] { app.show_again(); }); });
    QObject::connect(settings_action, &QAction::triggered, icon,
                     [&app] { app.post([&app] { app.open_settings(); }); });
    QObject::connect(quit_action, &QAction::triggered, icon, [&app, icon] {
        icon->hide();
        app.post([&app] { app.force_quit(); });
    });
    QObject::connect(icon, &QSystemTrayIcon::activated, icon,
                     [show_action](QSystemTrayIcon::ActivationReason why) {
                         if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick)
                             show_action->trigger();
                     });
    return icon;
}

QSystemTrayIcon* create_tray_icon(BrevixApp& app) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return nullptr;
    QSystemTrayIcon* icon = make_tray_icon(app);
    icon->show();
    return icon;
}

TrayKeeper::TrayKeeper(BrevixApp& app, Available available)
    : QObject(&app),
      app_(app),
      available_(std::move(available)),
      x11_(QGuiApplication::platformName() == QLatin1String("xcb")) {
    if (x11_) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        // Showing the icon only once a tray is found could race with a starting host's announcement,
        // which Qt answers by docking the icon anew: the window just offered to the host is destroyed,
        // and a host that embeds a window that no longer exists may die of the X error.
        show_icon();
    } else {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) check();
        });
    }
    watch_status_notifier_host(*this, [this] { check(); });
    check();
}

TrayKeeper::~TrayKeeper() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

void TrayKeeper::check() {
    // Qt 6.4 asks once whether a StatusNotifierItem host is there and keeps the answer for good, so
    // away from X11 it is asked only once the host's watcher is on the bus.
    const bool available = (x11_ || status_notifier_host_present()) && available_();
    if (available && !icon_) show_icon();
    shown_ = available && icon_;
    app_.set_tray_icon(shown_ ? icon_.data() : nullptr);
}

void TrayKeeper::show_icon() {
    icon_ = make_tray_icon(app_);
    icon_->show();
}

bool TrayKeeper::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    // On X11 a tray host announces itself with a MANAGER client message on the root window and leaves
    // by destroying its window. Qt handles the event right after this filter, docking or dropping the
    // icon, so the keeper looks after it: at the latest before the next event, so that a close request
    // the user sends once the icon is there (or gone) meets the tray of that moment, and soon anyway,
    // should no event follow. A queued look alone can lag behind a busy stream of events.
    if (type != "xcb_generic_event_t") return false;
    if (check_pending_) {
        check_pending_ = false;
        check();
    }
    constexpr std::uint8_t kDestroyNotify = 17;
    constexpr std::uint8_t kClientMessage = 33;
    const std::uint8_t kind = *static_cast<const std::uint8_t*>(message) & 0x7f;
    if (kind == kDestroyNotify || kind == kClientMessage) {
        check_pending_ = true;
        QTimer::singleShot(0, this, [this] {
            if (!check_pending_) return;
            check_pending_ = false;
            check();
        });
    }
    return false;
}

}  // namespace brevix
