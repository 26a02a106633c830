/*
 * Turns the program's argument list into a CommandLine that says run, print or fail, and leaves
 * the printing and exiting to the caller. Brevix's options and Qt's go into one parser, so an
 * option in neither set is a mistake. The checks then run in a fixed order, and the first that
 * applies returns: misread words, help, version, options that contradict each other, the data
 * file. A result that gets past them all keeps the default action, to run.
 */
#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

namespace brevix {

namespace {

// The options QGuiApplication and QApplication read themselves, with and without a value. Brevix
// does not hand them on (they would change its fixed look), but a command line holding them stays
// valid.
const char* const kQtOptionsWithValue[] = {"platform",      "platformpluginpath",
                                           "platformtheme", "plugin",
                                           "qmljsdebugger", "qwindowgeometry",
                                           "geometry",      "qwindowicon",
                                           "icon",          "qwindowtitle",
                                           "title",         "display",
                                           "name",          "session",
                                           "style",         "stylesheet"};
// Registered without a value name, so the word after one of these is read as an argument of its
// own.
const char* const kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// Ends with its own newline, like the version text; the texts of mistakes carry none.
QString help_text(const QString& program) {
    return QStringLiteral(
               "Usage: %1 [options]\n"
               "Brevix expands shortcuts you type in any program into the texts you keep for them.\n"
               "\n"
               "Options:\n"
               "  --enable       Switch expansion on as Brevix starts.\n"
               "  --hidden       Start hidden in the tray (shown when the desktop has no tray).\n"
               "  --data FILE    Keep the shortcuts in FILE instead of ~/.brevix_data.json.\n"
               "  --quit         Ask the running Brevix (of that data file) to quit, and wait\n"
               "                 until it has.\n"
               "  -h, --help     Show this help and exit.\n"
               "  -v, --version  Show the version and exit.\n"
               "\n"
               "Starting Brevix while it runs brings its window to the front.\n")
        .arg(program);
}

}  // namespace

CommandLine parse_command_line(const QStringList& arguments) {
    // Only the file's name goes into the texts: '/usr/bin/brevix' gives 'brevix'. An empty list
    // has no first() to take.
    const QString program =
        arguments.isEmpty() ? QStringLiteral("brevix") : QFileInfo(arguments.first()).fileName();
    QCommandLineParser parser;
    // Qt's options are single-dash words ("-style fusion"); read every word as a long option so that
    // they are recognised, and so that "-help" means "--help".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption enable(QStringLiteral("enable"));
    const QCommandLineOption hidden(QStringLiteral("hidden"));
    const QCommandLineOption data(QStringLiteral("data"), {}, QStringLiteral("FILE"));
    const QCommandLineOption quit(QStringLiteral("quit"));
    parser.addOptions({help, version, enable, hidden, data, quit});
    for (const char* name : kQtOptionsWithValue) {
        // Without a value name, the 'fusion' in '-style fusion' would count as a positional
        // argument and be refused below.
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), {}, QStringLiteral("value")));
    }
    for (const char* name : kQtFlags) parser.addOption(QCommandLineOption(QString::fromLatin1(name)));

    CommandLine result;
    // Both values are filled in by one arg() call, so a '%1' typed by the user is not replaced in
    // turn.
    const auto fail = [&](const QString& what) {
        result.action = CommandLine::Action::kFail;
        result.exit_status = 2;
        result.text = QStringLiteral("%1: %2 See '%1 --help'.").arg(program, what);
        return result;
    };
    // parse() only reports what went wrong, where process() would print and end the program
    // itself.
    const bool parsed = parser.parse(arguments);
    if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty()) {
        const QString& name = unknown.first();
        // '-x' is reported as '-x', but '-foo', read as a long option, as '--foo'.
        return fail(QStringLiteral("unknown option '%1%2'.")
                        .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name));
    }
    if (!parsed) return fail(parser.errorText());
    if (const QStringList extra = parser.positionalArguments(); !extra.isEmpty()) {
        return fail(QStringLiteral("unexpected argument '%1'.").arg(extra.first()));
    }

    // Comes after the checks for mistakes, so '--help --bogus' still fails; with --version given
    // as well, help wins.
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::kPrint;
        result.text = help_text(program);
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::kPrint;
        result.text = QStringLiteral("Brevix %1\n").arg(QStringLiteral(BREVIX_VERSION));
        return result;
    }
    result.options.enable = parser.isSet(enable);
    result.options.hidden = parser.isSet(hidden);
    result.options.quit = parser.isSet(quit);
    if (result.options.quit && (result.options.enable || result.options.hidden)) {
        return fail(QStringLiteral("--quit starts nothing, so it takes neither --enable nor --hidden."));
    }
    if (parser.isSet(data)) {
        const QFileInfo file(parser.value(data));
        // '--data=' gets here with an empty value; when the option is given twice, the last value
        // counts.
        if (parser.value(data).isEmpty()) return fail(QStringLiteral("--data needs the name of a file."));
        if (file.isDir())
            return fail(QStringLiteral("'%1' is a folder, not a data file.").arg(parser.value(data)));
        // The file itself need not exist yet, only its folder.
        if (!QFileInfo(file.absolutePath()).isDir()) {
            return fail(
                QStringLiteral("the folder of the data file '%1' does not exist.").arg(parser.value(data)));
        }
        // Resolved against the current folder: 'a.json' given in /home/u becomes '/home/u/a.json'.
        result.options.data_file = file.absoluteFilePath();
    }
    return result;
}

}  // namespace brevix
