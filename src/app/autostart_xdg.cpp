/*
 * Switches the start at sign-in by writing or removing a desktop entry in the user's autostart
 * folder. The file itself is the state: nothing is cached, so a change made outside shows at the
 * next call.
 */
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "app/autostart.h"
#include "store/data_file.h"

namespace brevix {

namespace {

// The Exec key's quoting: the path in double quotes, with the characters that are special there
// escaped.
QString quoted_exec(const QString& program) {
    QString escaped;
    // For example, /opt/a$b comes out as "/opt/a\$b", quotes included.
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

class XdgAutostart final : public Autostart {
public:
    explicit XdgAutostart(QString program) : program_(std::move(program)) {}

    // Only the file's presence counts; an entry written for another program path also reads as on.
    bool enabled() const override { return QFile::exists(path()); }

    Result<> set_enabled(bool on) override {
        if (!on) {
            // Switching off what is already off succeeds; only an existing file that cannot be
            // removed is an error.
            if (QFile::exists(path()) && !QFile::remove(path()))
                return fail("The autostart entry " + path().toStdString() + " could not be removed.");
            return {};
        }
        // mkpath also succeeds when the folder is there already, so this fails only if it can
        // neither be found nor made.
        if (!QDir().mkpath(QFileInfo(path()).absolutePath()))
            return fail("The folder " + QFileInfo(path()).absolutePath().toStdString() +
                        " could not be made.");
        // Both places are filled by one arg() call, so a %2 inside the program's path is not taken
        // for the second place.
        const QString entry = QStringLiteral(
                                  "[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Brevix\n"
                                  "Comment=Type a short word anywhere and get the whole text\n"
                                  "Exec=%1 %2\n"
                                  "Icon=org.brevix.Brevix\n"
                                  "Terminal=false\n"
                                  "StartupNotify=false\n")
                                  .arg(quoted_exec(program_), QString::fromLatin1(kSignInArguments));
        return write_file_atomically(path(), entry.toUtf8());
    }

private:
    static QString path() {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation))
            .filePath(QStringLiteral("autostart/org.brevix.Brevix.desktop"));
    }

    QString program_;
};

}  // namespace

std::unique_ptr<Autostart> make_autostart(const QString& program) {
    return std::make_unique<XdgAutostart>(program);
}

}  // namespace brevix
