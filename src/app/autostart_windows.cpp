/*
 * Switches the start at sign-in by writing or removing one value under the user's Run key. The
 * registry holds the whole state, and the key is opened anew for each call.
 */
#include <QDir>
#include <QSettings>

#include "app/autostart.h"

namespace brevix {

namespace {

class RunKeyAutostart final : public Autostart {
public:
    explicit RunKeyAutostart(QString program) : program_(std::move(program)) {}

    bool enabled() const override { return run_key().contains(kValue); }

    Result<> set_enabled(bool on) override {
        QSettings key = run_key();
        if (on) {
            // The quotes keep a path with spaces in one piece: C:/My Apps/b.exe is stored as
            // "C:\My Apps\b.exe" --hidden --enable.
            key.setValue(kValue,
                         QStringLiteral("\"%1\" %2")
                             .arg(QDir::toNativeSeparators(program_), QString::fromLatin1(kSignInArguments)));
        } else {
            key.remove(kValue);
        }
        // QSettings may delay its writes; sync() makes them now, so that status() can tell of a
        // failure.
        key.sync();
        if (key.status() != QSettings::NoError)
            return fail("The sign-in start could not be changed in the registry.");
        return {};
    }

private:
    static constexpr const char* kValue = "Brevix";
    static QSettings run_key() {
        return QSettings(
            QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
            QSettings::NativeFormat);
    }

    QString program_;
};

}  // namespace

std::unique_ptr<Autostart> make_autostart(const QString& program) {
    return std::make_unique<RunKeyAutostart>(program);
}

}  // namespace brevix
