#pragma once
#include <QString>
#include <QStringList>

namespace brevix {

// What the user asked for at start; the defaults are a plain start.
struct StartOptions {
    bool enable = false;  // switch expansion on as the window opens
    bool hidden = false;  // start in the tray, where one exists
    QString data_file;    // the data file to use, as an absolute path; empty: the default one
    bool quit = false;    // start nothing: ask the running copy of the data file to quit
};

// The outcome of reading the command line: either run with options, or print `text` and end with
// `exit_status` (to standard output for help and version, to standard error for a mistake).
struct CommandLine {
    enum class Action { kRun, kPrint, kFail };
    Action action = Action::kRun;
    StartOptions options;
    QString text;
    int exit_status = 0;
};

// `arguments` is the whole command line, the program's name first. Qt's own options (-style,
// -platform, ...) are accepted and ignored, as they always were.
CommandLine parse_command_line(const QStringList& arguments);

}  // namespace brevix
