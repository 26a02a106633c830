/*
 * Turns settings into lines of text and back, and finds the file they belong in. load_settings
 * reads the bytes and gives them to parse_settings, which strips each line's comment, splits it at
 * the first equals sign and hands the value to a reader chosen by the name. A reader that gives
 * nothing leaves the setting as it was, and the line goes into the warning. settings_text writes
 * the same forms of line, for save_settings to put in the file. chosen_data_file uses the settings
 * beside the default data file to learn where the shortcuts are.
 */
#include "store/settings_file.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "store/data_file.h"
#include "store/file_access.h"

namespace brevix {

namespace {

constexpr qint64 kLargestSettingsFile = 64 * 1024;

std::optional<bool> on_off(const QString& value) {
    if (value == QLatin1String("on")) return true;
    if (value == QLatin1String("off")) return false;
    return std::nullopt;
}

// A chord as "Ctrl+Alt+Space": at least one of Ctrl, Alt and Meta, then one key. Written back with
// the modifiers in that order and capitalised, as the settings dialog shows it.
std::optional<QString> chord_of(const QString& value) {
    // Matched against text already in lower case: space, f1 to f12, or one character of the set.
    // The plus sign is not in it, since it separates the parts.
    static const QRegularExpression kKey(
        QStringLiteral("^(space|f([1-9]|1[0-2])|[a-z0-9.,;'/\\\\\\[\\]=`-])$"));
    QStringList parts = value.toLower().split(QLatin1Char('+'));
    if (parts.size() < 2) return std::nullopt;
    const QString key = parts.takeLast().trimmed();
    if (!kKey.match(key).hasMatch()) return std::nullopt;
    bool ctrl = false, alt = false, shift = false, meta = false;
    for (const QString& part : parts) {
        const QString m = part.trimmed();
        bool* flag = m == QLatin1String("ctrl")    ? &ctrl
                     : m == QLatin1String("alt")   ? &alt
                     : m == QLatin1String("shift") ? &shift
                     : m == QLatin1String("meta")  ? &meta
                                                   : nullptr;
        // An unknown or empty part has no flag, and a flag already set means a modifier named
        // twice: both refuse the chord, as in "ctrl+ctrl+a".
        if (!flag || *flag) return std::nullopt;
        *flag = true;
    }
    if (!ctrl && !alt && !meta) return std::nullopt;
    QString chord;
    if (ctrl) chord += QStringLiteral("Ctrl+");
    if (alt) chord += QStringLiteral("Alt+");
    if (shift) chord += QStringLiteral("Shift+");
    if (meta) chord += QStringLiteral("Meta+");
    // "alt+CTRL+f5" is alt, ctrl and f5 by here and comes out as "Ctrl+Alt+F5"; "space" becomes
    // "Space".
    return chord + (key.size() == 1 ? key.toUpper() : key.left(1).toUpper() + key.mid(1));
}

std::optional<EndingKeys> ending_keys_of(const QString& value) {
    // Starts with every key off, not with the type's defaults, so that only the keys named in the
    // line end a shortcut.
    EndingKeys keys{false, false, false, false};
    for (const QString& part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString key = part.trimmed();
        if (key == QLatin1String("space")) {
            keys.space = true;
        } else if (key == QLatin1String("tab")) {
            keys.tab = true;
        } else if (key == QLatin1String("enter")) {
            keys.enter = true;
        } else if (key == QLatin1String("punctuation")) {
            keys.punctuation = true;
        } else {
            return std::nullopt;
        }
    }
    // An empty value, or one of commas alone, gets through the loop without naming a key and is
    // refused here.
    if (!keys.space && !keys.tab && !keys.enter && !keys.punctuation) return std::nullopt;
    return keys;
}

constexpr QLatin1String kSwitchedOff("switched off");
constexpr QLatin1String kDataFile("data file");

// A name in JSON's quotes, as `quoted` writes it.
std::optional<QString> quoted_name(const QString& value) {
    QJsonParseError error;
    // The name is read as the one element of an array: `"a"` becomes `["a"]`, while `"a", "b"`
    // gives two elements and is refused below.
    const QJsonDocument document =
        QJsonDocument::fromJson(QStringLiteral("[%1]").arg(value).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1) return std::nullopt;
    const QJsonValue name = document.array().first();
    if (!name.isString() || name.toString().isEmpty()) return std::nullopt;
    return name.toString();
}

QString quoted(const QString& name) {
    // The compact form of a one-element array is the quoted name between two brackets, which are
    // cut off. Quotes, backslashes and line breaks in the name come out escaped, so it stays on
    // one line.
    const QByteArray array = QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// The line without its comment; a quoted name keeps the `#` it holds.
QString without_comment(const QString& line) {
    bool in_quotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('\\') && in_quotes) {
            // Steps over the escaped character, so that `\"` inside a name does not end the
            // quotes.
            ++i;
        } else if (line[i] == QLatin1Char('"')) {
            in_quotes = !in_quotes;
        } else if (line[i] == QLatin1Char('#') && !in_quotes) {
            return line.left(i);
        }
    }
    return line;
}

}  // namespace

ParsedSettings parse_settings(const QString& text) {
    ParsedSettings parsed;
    QStringList problems;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = without_comment(lines[i]).trimmed();
        if (line.isEmpty()) continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Without an equals sign `equals` is -1 and both halves are the whole line, but `read` is
        // then false and neither is used. An equals sign in first place leaves no name and is
        // refused too. Only the first one splits, so a path may hold others.
        const QString name = line.left(equals).trimmed().toLower();
        const QString value = line.mid(equals + 1).trimmed();
        bool read = equals > 0;
        if (read && name == QLatin1String("picker")) {
            const auto chord = chord_of(value);
            read = chord.has_value();
            if (read) parsed.settings.picker_chord = *chord;
        } else if (read && name == QLatin1String("undo")) {
            const auto flag = on_off(value.toLower());
            read = flag.has_value();
            if (read) parsed.settings.undo = *flag;
        } else if (read && name == QLatin1String("ending keys")) {
            const auto keys = ending_keys_of(value.toLower());
            read = keys.has_value();
            if (read) parsed.settings.ending_keys = *keys;
        } else if (read && name == kDataFile) {
            const auto path = quoted_name(value);
            // A relative path is refused, since what it means would depend on the directory the
            // program runs in.
            read = path.has_value() && QFileInfo(*path).isAbsolute();
            if (read) parsed.settings.data_file = QDir::cleanPath(*path);
        } else if (read && name == kSwitchedOff) {
            const auto category = quoted_name(value);
            read = category.has_value();
            // A category listed twice is kept once, at the place of its first line.
            if (read && !parsed.settings.switched_off.contains(*category))
                parsed.settings.switched_off << *category;
        } else {
            read = false;
        }
        if (!read) problems << QStringLiteral("line %1 (\"%2\")").arg(i + 1).arg(lines[i].trimmed().left(60));
    }
    if (!problems.isEmpty()) {
        parsed.warning =
            QStringLiteral("A setting could not be read, at %1, and its default is used").arg(problems[0]);
        // With three unread lines the text names the first and counts 2 more.
        if (problems.size() > 1)
            parsed.warning +=
                QStringLiteral("; %1 more line(s) could not be read either").arg(problems.size() - 1);
        parsed.warning += QLatin1Char('.');
    }
    return parsed;
}

QString settings_text(const Settings& settings) {
    QStringList keys;
    const EndingKeys& k = settings.ending_keys;
    if (k.space) keys << QStringLiteral("space");
    if (k.tab) keys << QStringLiteral("tab");
    if (k.enter) keys << QStringLiteral("enter");
    if (k.punctuation) keys << QStringLiteral("punctuation");
    QString text =
        QStringLiteral(
            "# Brevix's settings; the Settings dialog writes this file.\n"
            "picker = %1\n"
            "undo = %2\n"
            "ending keys = %3\n")
            .arg(settings.picker_chord, settings.undo ? QStringLiteral("on") : QStringLiteral("off"),
                 keys.join(QStringLiteral(", ")));
    if (!settings.data_file.isEmpty())
        text += QStringLiteral("%1 = %2\n").arg(kDataFile, quoted(settings.data_file));
    for (const QString& category : settings.switched_off)
        text += QStringLiteral("%1 = %2\n").arg(kSwitchedOff, quoted(category));
    return text;
}

QString settings_path_for(const QString& data_file) {
    return QFileInfo(data_file).absoluteDir().filePath(QStringLiteral(".brevix_settings"));
}

QString chosen_data_file(const QString& command_line) {
    if (!command_line.isEmpty()) return command_line;
    const QString chosen = load_settings(settings_path_for(DATA_FILE())).settings.data_file;
    return chosen.isEmpty() ? DATA_FILE() : chosen;
}

ParsedSettings load_settings(const QString& path) {
    if (!QFileInfo::exists(path)) return {};
    const FileBytes read = read_regular_file(path, kLargestSettingsFile);
    if (!read) {
        ParsedSettings defaults;
        defaults.warning =
            QStringLiteral("The settings file %1 could not be read (%2); the defaults are used.")
                .arg(path, QString::fromStdString(read.error()));
        return defaults;
    }
    ParsedSettings parsed = parse_settings(QString::fromUtf8(*read));
    if (!parsed.warning.isEmpty()) parsed.warning = QStringLiteral("In %1: %2").arg(path, parsed.warning);
    return parsed;
}

Result<> save_settings(const Settings& settings, const QString& path) {
    return write_file_atomically(path, settings_text(settings).toUtf8());
}

}  // namespace brevix
