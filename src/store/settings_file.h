#pragma once
#include <QString>
#include <QStringList>

#include "base/result.h"

namespace brevix {

// Which keys end a shortcut and make it expand.
struct EndingKeys {
    bool space = true;
    bool tab = true;
    bool enter = true;
    bool punctuation = false;  // . , ; : ! ? as well

    friend bool operator==(const EndingKeys&, const EndingKeys&) = default;
};

// What the user set in the settings dialog. Kept in a file of its own beside the data file, so the
// data file's format stays exactly as it is.
struct Settings {
    // The chord that opens the picker, in Qt's portable key sequence text. Ctrl+Alt+Space is taken by
    // nothing common on Windows, GNOME, KDE Plasma, Xfce or the wlroots desktops.
    QString picker_chord = QStringLiteral("Ctrl+Alt+Space");
    // Backspace as the very next key after an expansion takes it back.
    bool undo = true;
    EndingKeys ending_keys;
    // Categories whose shortcuts do not expand (the picker still finds them), in the order switched off.
    QStringList switched_off;
    // Where the shortcuts live, when not in the default place. Read only from the settings beside the
    // default data file (a choice kept beside the chosen file could not be found); empty: the default.
    QString data_file;

    friend bool operator==(const Settings&, const Settings&) = default;
};

struct ParsedSettings {
    Settings settings;
    // Empty when every line was read; otherwise one sentence naming the first line that was not, and
    // how many more there were. Lines that were not read keep their defaults.
    QString warning;
};

// One `name = value` a line; `#` starts a comment. A switched-off category is one line each, its name
// in JSON's quotes, since a name may hold anything, `#` included.
ParsedSettings parse_settings(const QString& text);
QString settings_text(const Settings& settings);

// ".brevix_settings" beside the data file.
QString settings_path_for(const QString& data_file);
// The data file to open: `command_line`'s when given, else the one the settings beside the default
// data file name, else the default.
QString chosen_data_file(const QString& command_line);
// A missing file gives the defaults without a warning; an unreadable one the defaults and a warning.
ParsedSettings load_settings(const QString& path);
Result<> save_settings(const Settings& settings, const QString& path);

}  // namespace brevix
