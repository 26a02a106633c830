/*
 * Reads a Beeftext JSON export into a ForeignImport. parse_beeftext_file first builds a table from
 * group uuid to group name, then takes the combos in file order, translates each plain-text
 * snippet with carried_beeftext_snippet and gives the result to an ImportCollector. A combo that
 * Brevix cannot express is left out with its reason, whereas broken JSON or a combo lacking its
 * keyword or snippet ends the whole import.
 */
#include <QHash>

#include "import/date_formats.h"
#include "import/foreign_import.h"
#include "import/format_signs.h"
#include "import/import_collector.h"
#include "store/backup_file.h"
#include "store/file_problems.h"
#include "store/json_layout.h"

namespace brevix {

namespace {

// The value must already be known to be a string, which string_member makes sure of.
QString text_of(const Json& value) {
    return text_from_utf8(value.get_ref<const std::string&>());
}

const Json* string_member(const Json& object, std::string_view key) {
    const Json* value = last_member(object, key);
    return value && value->is_string() ? value : nullptr;
}

// dateTime arrives here only without an argument; with one, carried_beeftext_snippet converts or
// refuses it itself.
QString variable_problem(const QString& name) {
    if (name == u"clipboard")
        return QStringLiteral("It types the clipboard's contents, which Brevix cannot.");
    if (name == u"date" || name == u"time" || name == u"dateTime")
        return QStringLiteral(
                   "It uses #{%1}, which follows the system's date format; Brevix's variables have "
                   "fixed formats.")
            .arg(name);
    if (name == u"input") return QStringLiteral("It asks for input, which Brevix cannot.");
    if (name == u"powershell") return QStringLiteral("It runs a script, which Brevix cannot.");
    if (name == u"key" || name == u"shortcut") return QStringLiteral("It presses keys, which Brevix cannot.");
    return QStringLiteral("It uses the variable #{%1}, which Brevix lacks.").arg(name);
}

}  // namespace

CarriedText carried_beeftext_snippet(const QString& snippet) {
    CarriedText out;
    qsizetype done = 0;
    for (qsizetype start = snippet.indexOf(u"#{"); start >= 0; start = snippet.indexOf(u"#{", done)) {
        // Variables nest: #{upper:#{clipboard}}.
        int depth = 0;
        // The scan starts on the opening brace, so depth becomes 1 at once, and it stops at the
        // brace that brings depth back to 0. In "#{upper:#{clipboard}}" depth runs 1, 2, 1, 0 and
        // end lands on the last character. A plain "{" inside counts as well.
        qsizetype end = start + 1;
        for (; end < snippet.size(); ++end) {
            if (snippet[end] == u'{')
                ++depth;
            else if (snippet[end] == u'}' && --depth == 0)
                break;
        }
        if (end >= snippet.size()) break;  // Unclosed: Beeftext types it as it stands.
        const QString inner = snippet.mid(start + 2, end - start - 2);
        const QString name = inner.section(u':', 0, 0);
        // Takes everything after the first colon, later colons included: "dateTime:HH:mm" gives
        // the name "dateTime" and the argument "HH:mm".
        const QString argument = inner.section(u':', 1);
        out.text += QStringView(snippet).sliced(done, start - done);
        done = end + 1;
        if (name == u"cursor") {
            out.note = QStringLiteral("It places the cursor inside its text; Brevix leaves it at the end.");
            continue;
        }
        if (name == u"dateTime" && !argument.isEmpty()) {
            if (auto variables = variables_for_qt_format(argument)) {
                out.text += *variables;
                continue;
            }
            out.problem =
                QStringLiteral("It uses the date format \"%1\", which none of Brevix's variables gives.")
                    .arg(argument);
            return out;
        }
        out.problem = variable_problem(name);
        return out;
    }
    out.text += QStringView(snippet).sliced(done);
    return out;
}

Result<ForeignImport> parse_beeftext_file(const QByteArray& bytes) {
    Json root;
    try {
        root = parse_json_file_text(bytes);
    } catch (const std::exception& e) {
        return fail((describe_json_error(e) + QStringLiteral(" Nothing was imported.")).toStdString());
    }
    const Json* combos = root.is_object() ? last_member(root, "combos") : nullptr;
    if (!combos || !combos->is_array())
        return fail("The file is no Beeftext export: it has no list of combos. Nothing was imported.");
    // Groups are optional and incomplete ones are skipped, since a combo whose group is not found
    // falls back to kForeignImportCategory. If a uuid occurs twice, the later name replaces the
    // earlier.
    QHash<QString, QString> groups;
    if (const Json* list = last_member(root, "groups"); list && list->is_array()) {
        for (const Json& group : *list) {
            if (!group.is_object()) continue;
            const Json* uuid = string_member(group, "uuid");
            const Json* name = string_member(group, "name");
            if (uuid && name) groups.insert(text_of(*uuid), text_of(*name));
        }
    }
    ImportCollector collector(ImportKind::Beeftext);
    // Counts from 1 and includes combos that are left out, so the error message gives the position
    // in the file.
    std::size_t number = 0;
    for (const Json& combo : *combos) {
        ++number;
        const Json* keyword = combo.is_object() ? string_member(combo, "keyword") : nullptr;
        const Json* snippet = combo.is_object() ? string_member(combo, "snippet") : nullptr;
        if (!keyword || !snippet)
            return fail(
                QStringLiteral("Combo %1 in the file has no keyword or no snippet in quotes. Nothing was "
                               "imported.")
                    .arg(number)
                    .toStdString());
        QString category = kForeignImportCategory;
        if (const Json* group = string_member(combo, "group"); group && groups.contains(text_of(*group)))
            category = groups.value(text_of(*group));
        const QString shortcut = text_of(*keyword);
        if (const Json* html = last_member(combo, "useHtml");
            html && html->is_boolean() && html->get<bool>()) {
            collector.leave_out(category, shortcut,
                                QStringLiteral("Its snippet is formatted (HTML); Brevix types plain text."));
            continue;
        }
        const CarriedText carried = carried_beeftext_snippet(text_of(*snippet));
        // This test comes before any use of carried.text, which is incomplete once a problem is
        // set.
        if (!carried.problem.isEmpty()) {
            collector.leave_out(category, shortcut, carried.problem);
            continue;
        }
        if (!collector.add(category, shortcut, carried.text)) {
            // A refused add() ends the loop only when the collector is too large; after other
            // refusals the next combo is tried. Either way no note is attached.
            if (collector.too_large()) break;
            continue;
        }
        if (!carried.note.isEmpty()) collector.note(category, normalized_shortcut(shortcut), carried.note);
    }
    return std::move(collector).finish();
}

}  // namespace brevix
