/*
 * Parses espanso's YAML match files into a ForeignImport. Both entry points build a list of files
 * with their bytes and pass it to read_files, which works in two passes: the first loads each file
 * and gathers the global variables, the second turns matches into shortcuts through the
 * ImportCollector. A file of the wrong shape throws BadShape and fails the whole import. A feature
 * Brevix lacks is instead recorded against its match, and the other matches go on.
 */
#include <yaml-cpp/yaml.h>

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <optional>

#include "import/date_formats.h"
#include "import/foreign_import.h"
#include "import/import_collector.h"
#include "import/import_text.h"
#include "store/json_layout.h"

namespace brevix {

namespace {

// A variable's value in Brevix's terms, or why there is none.
struct VariableMeaning {
    // Counts only while `problem` is empty. Both can be empty, for an echo of nothing, and that is
    // a valid value, so test `problem` and not `text`.
    QString text;
    QString problem;
};
using Variables = QHash<QString, VariableMeaning>;

// Not derived from std::exception; read_files is where it is caught, so code that may throw it has
// to run inside that function's try block. The catch adds "Nothing was imported." to the message.
struct BadShape {
    QString message;
};

// `category` is where the file's shortcuts go and `label` is how messages name the file. `root` is
// filled by read_files in its first pass.
struct MatchFile {
    QString category;
    QString label;
    YAML::Node root;
};

// Keeps a leading U+FEFF, which QString::fromStdString drops as a byte-order mark.
QString qstring(const std::string& text) {
    return text_from_utf8(text);
}

// yaml-cpp counts lines from 0, so 1 is added to give the number an editor shows.
[[noreturn]] void bad_shape(const MatchFile& file, const YAML::Node& node, const QString& what) {
    throw BadShape{
        QStringLiteral("In the file %1, line %2: %3").arg(file.label).arg(node.Mark().line + 1).arg(what)};
}

// YAML numbers and booleans are scalars too, so an unquoted trigger 123 is read as the text "123".
// A key with nothing after it is null, not a scalar, and is refused.
QString scalar(const MatchFile& file, const YAML::Node& node, const char* key) {
    if (!node.IsScalar())
        bad_shape(file, node, QStringLiteral("\"%1\" must be a text.").arg(QLatin1String(key)));
    return qstring(node.Scalar());
}

// Indexing through a const reference matters: on a non-const node yaml-cpp may add the key that is
// looked up. A key missing from the map gives a node that tests as false.
const YAML::Node member(const YAML::Node& map, const char* key) {
    return map.IsMap() ? map[key] : YAML::Node();
}

// Each result is the end of a sentence that meaning_of starts with "The variable {{name}}", so a
// new case has to read on from there.
QString type_problem(const QString& type) {
    if (type == u"shell" || type == u"script") return QStringLiteral("runs a script");
    if (type == u"clipboard") return QStringLiteral("types the clipboard's contents");
    if (type == u"form") return QStringLiteral("asks for input in a form");
    if (type == u"choice" || type == u"random") return QStringLiteral("picks one of several texts");
    if (type == u"match") return QStringLiteral("types another match's text");
    return QStringLiteral("is of the type \"%1\", which Brevix lacks").arg(type);
}

// An unsupported variable does not stop the import: its problem is stored with it and matters when
// a match uses it. A shell variable that no match refers to therefore costs nothing.
VariableMeaning meaning_of(const MatchFile& file, const YAML::Node& var, const QString& name) {
    const YAML::Node type_node = member(var, "type");
    const QString type = type_node ? scalar(file, type_node, "type") : QString();
    const YAML::Node params = member(var, "params");
    if (type == u"echo") {
        const YAML::Node echo = member(params, "echo");
        // An echo is a constant, so its text stands in for the variable. carried_text puts it in
        // without searching it again, so a {{name}} inside it stays as written.
        if (echo && echo.IsScalar()) return {qstring(echo.Scalar()), {}};
    }
    if (type != u"date") return {{}, QStringLiteral("The variable {{%1}} %2.").arg(name, type_problem(type))};
    const YAML::Node format = member(params, "format");
    if (!format || !format.IsScalar())
        return {{}, QStringLiteral("The date variable {{%1}} has no format.").arg(name)};
    // Compared as text: "0" moves nothing and passes, while "86400" or "-3600" is refused, since
    // the typed date would be a different one.
    if (const YAML::Node offset = member(params, "offset");
        offset && offset.IsScalar() && offset.Scalar() != "0")
        return {{},
                QStringLiteral("The date variable {{%1}} moves the date by an offset, which Brevix's "
                               "variables cannot.")
                    .arg(name)};
    // A prefix test, so "en", "en-US" and "en_GB" pass and "de-DE" is refused.
    if (const YAML::Node locale = member(params, "locale");
        locale && locale.IsScalar() && !qstring(locale.Scalar()).startsWith(u"en")) {
        return {{},
                QStringLiteral("The date variable {{%1}} uses the locale \"%2\"; Brevix's variables "
                               "are in English.")
                    .arg(name, qstring(locale.Scalar()))};
    }
    const QString pattern = qstring(format.Scalar());
    // The translation is all or nothing, so one field without a variable makes the whole date
    // variable a problem.
    if (auto variables = variables_for_strftime(pattern)) return {*variables, {}};
    return {{},
            QStringLiteral("The date variable {{%1}} has the format \"%2\", which none of Brevix's "
                           "variables gives.")
                .arg(name, pattern)};
}

// A repeated name replaces the earlier one. For global variables this reaches across files,
// because read_files passes the same table for each file.
void read_variables(const MatchFile& file, const YAML::Node& list, Variables& into) {
    if (!list) return;
    if (!list.IsSequence()) bad_shape(file, list, QStringLiteral("the variables must be a list."));
    for (const YAML::Node& var : list) {
        if (!var.IsMap()) bad_shape(file, var, QStringLiteral("each variable must have a name and a type."));
        const YAML::Node name_node = member(var, "name");
        if (!name_node) bad_shape(file, var, QStringLiteral("a variable has no name."));
        const QString name = scalar(file, name_node, "name");
        into.insert(name, meaning_of(file, var, name));
    }
}

// Decoding and YAML errors both leave as BadShape. The YAML exception is caught here, where the
// file's label is known; the handler in read_files could give just the line.
YAML::Node load(const MatchFile& file, const QByteArray& bytes) {
    auto text = import_file_text(bytes, QStringLiteral("the file ") + file.label);
    if (!text) throw BadShape{QString::fromStdString(text.error())};
    try {
        return YAML::Load(text->toStdString());
    } catch (const YAML::Exception& e) {
        throw BadShape{QStringLiteral("The file %1 is not valid YAML at line %2, column %3: %4.")
                           .arg(file.label)
                           .arg(e.mark.line + 1)
                           .arg(e.mark.column + 1)
                           .arg(qstring(e.msg))};
    }
}

// The replacement with every {{variable}} in Brevix's terms, or the first problem.
std::optional<QString> carried_text(const QString& text, const Variables& local, const Variables& global,
                                    QString& problem) {
    // Space inside the braces is allowed, so "{{ name }}" is found. "{{a b}}" does not match and
    // stays in the text as it is.
    static const QRegularExpression kVariable(QStringLiteral(R"(\{\{\s*([^{}\s]+?)\s*\}\})"));
    QString out;
    qsizetype done = 0;
    for (auto it = kVariable.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // A dotted reference is looked up by its first part: "{{out.name}}" asks for the variable
        // "out".
        const QString name = m.captured(1).section(u'.', 0, 0);
        // The match's own variables are tried first, so they hide global ones of the same name.
        // The pointer stays valid because neither table changes during the loop.
        const VariableMeaning* found = nullptr;
        if (auto l = local.constFind(name); l != local.cend())
            found = &*l;
        else if (auto g = global.constFind(name); g != global.cend())
            found = &*g;
        if (!found) {
            problem = QStringLiteral("It uses {{%1}}, which no variable of the file defines.").arg(name);
            return std::nullopt;
        }
        if (!found->problem.isEmpty()) {
            problem = found->problem;
            return std::nullopt;
        }
        // `done` is the end of the previous variable. In "Hi {{n}}!" the match spans 3 to 8: "Hi "
        // is copied, the value follows, `done` becomes 8, and the "!" is added after the loop.
        out += QStringView(text).sliced(done, m.capturedStart() - done);
        out += found->text;
        done = m.capturedEnd();
    }
    out += QStringView(text).sliced(done);
    return out;
}

// Both keys may be present; the single trigger then comes first. An empty list is left for
// read_match to judge, since a regex match needs no trigger.
QStringList triggers_of(const MatchFile& file, const YAML::Node& match) {
    QStringList triggers;
    if (const YAML::Node one = member(match, "trigger")) triggers << scalar(file, one, "trigger");
    if (const YAML::Node many = member(match, "triggers")) {
        if (!many.IsSequence())
            bad_shape(file, many, QStringLiteral("\"triggers\" must be a list of texts."));
        for (const YAML::Node& t : many) triggers << scalar(file, t, "triggers");
    }
    return triggers;
}

// Puts each trigger into the collector, either with the carried text or with the reason it is left
// out. A match of the wrong shape throws instead and ends the import.
void read_match(const MatchFile& file, const YAML::Node& match, const Variables& global,
                ImportCollector& collector) {
    if (!match.IsMap())
        bad_shape(file, match, QStringLiteral("each match must have a trigger and a replacement."));
    const QStringList triggers = triggers_of(file, match);
    // Tested before the check for missing triggers, which would otherwise fail the whole import
    // for a match that has just a regex. Plain triggers beside a regex are not imported either.
    if (const YAML::Node regex = member(match, "regex")) {
        collector.leave_out(
            file.category, scalar(file, regex, "regex"),
            QStringLiteral("It is triggered by a regular expression, which Brevix cannot match."));
        return;
    }
    if (triggers.isEmpty()) bad_shape(file, match, QStringLiteral("a match has no trigger."));
    // At the loop below either `text` is set or this says why not. carried_text keeps to that by
    // filling it whenever it returns nothing.
    QString problem;
    if (member(match, "form"))
        problem = QStringLiteral("It is a form, which Brevix cannot show.");
    else if (member(match, "image_path"))
        problem = QStringLiteral("It pastes an image; Brevix types text.");
    else if (member(match, "markdown") || member(match, "html"))
        problem = QStringLiteral("Its text is formatted (Markdown or HTML); Brevix types plain text.");
    else if (!member(match, "replace"))
        problem = QStringLiteral("It has no replacement text.");
    std::optional<QString> text;
    if (problem.isEmpty()) {
        // Read after the checks above, so variables of a form or an image match are not looked at
        // and cannot fail the import.
        Variables local;
        read_variables(file, member(match, "vars"), local);
        const YAML::Node replace = member(match, "replace");
        // A "replace:" with nothing after it is null and becomes an empty text. The collector then
        // leaves the shortcut out as having no text, and the import goes on.
        const QString raw = replace.IsNull() ? QString() : scalar(file, replace, "replace");
        text = carried_text(raw, local, global, problem);
    }
    // Each trigger becomes a shortcut of its own with the same text, or gets its own entry in the
    // list of things left out.
    for (const QString& trigger : triggers) {
        if (text)
            collector.add(file.category, trigger, *text);
        else
            collector.leave_out(file.category, trigger, problem);
        if (collector.too_large()) return;
    }
}

// A "matches:" key with nothing under it is accepted; the second pass of read_files skips it.
void check_top(const MatchFile& file) {
    if (file.root.IsNull()) return;
    if (!file.root.IsMap())
        bad_shape(file, file.root, QStringLiteral("a match file holds \"matches\" and \"global_vars\"."));
    if (const YAML::Node matches = member(file.root, "matches");
        matches && !matches.IsSequence() && !matches.IsNull())
        bad_shape(file, matches, QStringLiteral("\"matches\" must be a list."));
}

// `alone`: one file chosen by itself, whose `imports` name files that are not read.
Result<ForeignImport> read_files(std::vector<MatchFile>& files, const std::vector<QByteArray>& bytes,
                                 bool alone) {
    ImportCollector collector(ImportKind::Espanso);
    try {
        Variables global;
        // Global variables serve every file, wherever they are defined.
        for (std::size_t i = 0; i < files.size(); ++i) {
            // `files` and `bytes` are paired by index and need the same length. The second pass
            // relies on the root stored here.
            files[i].root = load(files[i], bytes[i]);
            check_top(files[i]);
            read_variables(files[i], member(files[i].root, "global_vars"), global);
            if (alone && member(files[i].root, "imports"))
                collector.note(
                    files[i].category, {},
                    QStringLiteral("The file imports other match files, which are not read with it; "
                                   "import the whole match folder to bring them too."));
        }
        // Runs after all files have loaded, so a match can use a global variable from a file later
        // in the list.
        for (const MatchFile& file : files) {
            const YAML::Node matches = member(file.root, "matches");
            if (!matches || matches.IsNull()) continue;
            for (const YAML::Node& match : matches) {
                read_match(file, match, global, collector);
                // Leaves this file's loop alone. A following file still has its first match read,
                // but the collector takes no more shortcuts and finish() reports the failure.
                if (collector.too_large()) break;
            }
        }
    } catch (const BadShape& e) {
        // The collector is dropped with what it had gathered, so an error in the last file also
        // discards the matches of the first.
        return fail((e.message + QStringLiteral(" Nothing was imported.")).toStdString());
    } catch (const YAML::Exception& e) {
        // Parse errors have already become BadShape in load, so this is for errors yaml-cpp raises
        // while the loaded nodes are read.
        return fail(QStringLiteral("An espanso file could not be read at line %1: %2. Nothing was imported.")
                        .arg(e.mark.line + 1)
                        .arg(qstring(e.msg))
                        .toStdString());
    }
    return std::move(collector).finish();
}

// The filter given to read_import_folder: the suffix decides, in capitals or not.
bool is_match_file(const QString& path) {
    return path.endsWith(u".yml", Qt::CaseInsensitive) || path.endsWith(u".yaml", Qt::CaseInsensitive);
}

}  // namespace

// The flag marks a file read by itself, so an `imports` key in it is reported to the user. A
// folder import passes false.
Result<ForeignImport> parse_espanso_file(const QByteArray& bytes, const QString& category) {
    std::vector<MatchFile> files{{category, file_label(category), {}}};
    return read_files(files, {bytes}, true);
}

Result<ForeignImport> read_espanso_folder(const QString& folder) {
    // espanso's configuration folder keeps its match files in match/.
    const QString root =
        QFileInfo(folder + QStringLiteral("/match")).isDir() ? folder + QStringLiteral("/match") : folder;
    auto found = read_import_folder(root, is_match_file);
    if (!found) return fail(found.error() + " Nothing was imported.");
    std::vector<MatchFile> files;
    // Filled in step with `files`, as read_files expects.
    std::vector<QByteArray> bytes;
    for (FolderFile& f : *found) {
        // Drops the part after the last dot and keeps the folders: "work/mail.yml" gives
        // "work/mail", and "a.b.yaml" gives "a.b". Files of the same name in different folders
        // thus stay separate categories.
        const QString category = f.relative_path.section(u'.', 0, -2);
        files.push_back({category, file_label(f.relative_path), {}});
        bytes.push_back(std::move(f.bytes));
    }
    return read_files(files, bytes, false);
}

}  // namespace brevix
