#pragma once
#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>

namespace brevix {

class BrevixApp;

// The running tray icon, or null when this desktop has no tray.
QSystemTrayIcon* create_tray_icon(BrevixApp& app);

// The icon with its menu, built whether or not a tray is there to show it; not yet shown.
QSystemTrayIcon* make_tray_icon(BrevixApp& app);

// The 64 x 64 picture, drawn anew at every start: a white disc on black with a black "B".
QImage tray_image();

// Keeps the window's tray icon in step with the desktop's tray: the icon is shown once, at start on
// X11 and otherwise once a tray exists, and `app.tray_icon()` names it only while a tray is there to
// show it, so closing the window follows the tray of that moment. On X11 Qt docks a shown icon with
// every tray host that starts, later or again, so the keeper never shows it twice.
// Nothing is polled: on X11 a tray host announces itself (a MANAGER message on the root window) and
// leaves by destroying its window; a StatusNotifierItem host's watcher takes or drops its name on the
// session bus; elsewhere the tray is looked for again whenever Brevix's window comes to the front
// (Windows always has one).
class TrayKeeper final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    using Available = std::function<bool()>;

    // The keeper is a child of `app`.
    explicit TrayKeeper(BrevixApp& app, Available available = &QSystemTrayIcon::isSystemTrayAvailable);
    ~TrayKeeper() override;

    // Looks at once whether a tray exists and follows it.
    void check();
    bool has_tray() const { return shown_; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    void show_icon();

    BrevixApp& app_;
    Available available_;
    const bool x11_;
    QPointer<QSystemTrayIcon> icon_;
    bool shown_ = false;
    // An event that may have changed the tray has come; Qt has handled it by the next one.
    bool check_pending_ = false;
};

}  // namespace brevix
