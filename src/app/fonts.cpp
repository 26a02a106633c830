/*
 * Chooses the folder that holds the font files, then registers each file found there and writes a
 * line about it. The load_custom_fonts without parameters gets the folder from get_base_dir, which
 * leaves the choice to base_dir_for, and passes it on with a new registrar and standard output.
 * The application object has to exist before that, since its folder is where the search starts.
 */
#include "app/fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <array>
#include <iostream>
#include <stdexcept>

namespace brevix {

namespace {

constexpr std::array<const char*, 2> kFontFiles = {"Teko-Light.ttf", "Outfit-ExtraLight.ttf"};

// One of the two files is enough to choose a folder; the other is then reported as not found when
// loading.
bool holds_a_font_file(const QDir& dir) {
    for (const char* name : kFontFiles) {
        if (QFileInfo::exists(dir.filePath(QString::fromLatin1(name)))) return true;
    }
    return false;
}

void write_line(std::ostream& out, const std::string& line) {
    out << line << '\n' << std::flush;
}

}  // namespace

QString base_dir_for(const QString& program_dir, const QString& installed_font_dir) {
    const QDir beside(program_dir);
    if (holds_a_font_file(beside)) return program_dir;
    // With a program folder /opt/app/bin and "../share/fonts" this is /opt/app/bin/../share/fonts,
    // which cleanPath shortens to /opt/app/share/fonts.
    const QDir installed(beside.filePath(installed_font_dir));
    if (holds_a_font_file(installed)) return QDir::cleanPath(installed.absolutePath());
    // Neither folder has a font, so the "Font not found" lines will name the program's own folder.
    return program_dir;
}

Result<QString> get_base_dir() {
    const QString program_dir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (program_dir.isEmpty()) return fail("the program's own folder could not be determined");
    // The build computes this path from the install layout, so a relocated prefix keeps working.
    return base_dir_for(program_dir, QStringLiteral(BREVIX_INSTALLED_FONT_DIR));
}

void load_custom_fonts(const QString& base_dir, FontRegistrar& registrar, std::ostream& out) {
    // The registrars report a system without private fonts by throwing (their interface is shared with
    // the Win32 one); this is where that stops.
    try {
        for (const char* name : kFontFiles) {
            const QString path = QDir::toNativeSeparators(QDir(base_dir).filePath(QString::fromLatin1(name)));
            if (!QFileInfo::exists(path)) {
                write_line(out, "Font not found: " + path.toStdString());
                continue;
            }
            const int added = registrar.add_private_font(path.toStdString());
            write_line(out, std::string("Font ") + name + ": " + (added != 0 ? "OK" : "FAILED") + " at " +
                                path.toStdString());
        }
        // One announcement after the loop covers both files; an exception from add_private_font
        // skips it along with the files still to come.
        registrar.announce_font_change();
    } catch (const std::exception& e) {
        write_line(out, std::string("Font load error: ") + e.what());
    } catch (...) {
        write_line(out, "Font load error: unknown error");
    }
}

void load_custom_fonts() {
    const Result<QString> base_dir = get_base_dir();
    if (!base_dir) {
        write_line(std::cout, "Font load error: " + base_dir.error());
        return;
    }
    load_custom_fonts(*base_dir, *make_font_registrar(), std::cout);
}

}  // namespace brevix
