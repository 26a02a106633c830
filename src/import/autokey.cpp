/*
 * Turns a folder of AutoKey phrases into a ForeignImport. read_autokey_folder loads the text,
 * script and metadata files, pairs phrases with their JSON by path, and offers the collector one
 * entry per abbreviation. carried_autokey_phrase rewrites the macros in a phrase or reports the
 * first one that cannot be carried. An unreadable file or broken metadata ends the whole import
 * with an error, while a phrase that merely cannot be expressed is left out with a reason.
 */
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include "import/date_formats.h"
#include "import/foreign_import.h"
#include "import/format_signs.h"
#include "import/import_collector.h"
#include "import/import_text.h"
#include "store/backup_file.h"
#include "store/json_layout.h"

namespace brevix {

namespace {

// The last return needs no test: carried_autokey_phrase handles cursor and date itself, so of the
// names its pattern accepts only choice and input get that far.
QString macro_problem(const QString& name) {
    if (name == u"script" || name == u"system")
        return QStringLiteral("It runs a script, which Brevix cannot.");
    if (name == u"file") return QStringLiteral("It types a file's contents, which Brevix cannot.");
    if (name == u"clipboard" || name == u"selection")
        return QStringLiteral("It types the clipboard's contents, which Brevix cannot.");
    return QStringLiteral("It asks for input (<%1>), which Brevix cannot.").arg(name);
}

// "work/mail/sig.txt" gives "work/mail"; "sig.txt" gives an empty string, which callers take as
// the top folder.
QString folder_of(const QString& relative_path) {
    return relative_path.contains(u'/') ? relative_path.section(u'/', 0, -2) : QString();
}

QString base_name(const QString& relative_path) {
    return relative_path.section(u'/', -1).section(u'.', 0, -2);
}

// The phrase's metadata: AutoKey keeps ".name.json" beside "name.txt"; "name.json" is taken too.
const FolderFile* metadata_for(const QHash<QString, const FolderFile*>& files, const QString& text_path) {
    const QString folder = folder_of(text_path);
    const QString prefix = folder.isEmpty() ? QString() : folder + u'/';
    const QString name = base_name(text_path);
    // QHash::value gives a null pointer for an absent path, so a miss falls through to the plain
    // name. For "work/sig.txt" the lookups are "work/.sig.json", then "work/sig.json".
    if (const auto* f = files.value(prefix + u'.' + name + QStringLiteral(".json"))) return f;
    return files.value(prefix + name + QStringLiteral(".json"));
}

// Entries that are not strings are passed over. An empty result makes read_autokey_folder leave
// the phrase out.
QStringList abbreviations_of(const Json& meta) {
    QStringList out;
    const Json* abbreviation = last_member(meta, "abbreviation");
    if (!abbreviation || !abbreviation->is_object()) return out;
    if (const Json* list = last_member(*abbreviation, "abbreviations"); list && list->is_array()) {
        for (const Json& a : *list)
            if (a.is_string()) out << text_from_utf8(a.get_ref<const std::string&>());
    }
    // Older AutoKey versions kept one abbreviation.
    if (const Json* one = last_member(*abbreviation, "abbreviation"); one && one->is_string())
        out << text_from_utf8(one->get_ref<const std::string&>());
    return out;
}

// Looks inside the "abbreviation" object first and at the top level only if the key is missing
// there. Anything but a JSON true counts as false, also when the key is absent.
bool flag(const Json& meta, std::string_view key) {
    const Json* abbreviation = last_member(meta, "abbreviation");
    const Json* in_abbreviation =
        abbreviation && abbreviation->is_object() ? last_member(*abbreviation, key) : nullptr;
    const Json* value = in_abbreviation ? in_abbreviation : last_member(meta, key);
    return value && value->is_boolean() && value->get<bool>();
}

QStringList option_notes(const Json& meta) {
    QStringList notes;
    if (flag(meta, "immediate"))
        notes << QStringLiteral(
            "It fires without an ending key; in Brevix Space, Tab or Enter ends the shortcut.");
    if (flag(meta, "triggerInside"))
        notes << QStringLiteral("It fires inside words; Brevix expands whole words only.");
    if (flag(meta, "omitTrigger")) notes << QStringLiteral("It leaves out the ending key; Brevix keeps it.");
    if (const Json* abbreviation = last_member(meta, "abbreviation");
        abbreviation && abbreviation->is_object()) {
        // flag() cannot serve here, since it gives false for a missing key too. Only an explicit
        // false earns the note.
        if (const Json* backspace = last_member(*abbreviation, "backspace");
            backspace && backspace->is_boolean() && !backspace->get<bool>())
            notes << QStringLiteral("It keeps the typed abbreviation; Brevix erases it.");
    }
    return notes;
}

}  // namespace

// Text between macros is copied unchanged, and each macro is replaced, dropped or refused. The
// first refusal returns at once with problem set and text incomplete, so callers must look at
// problem before using text. Other names in angle brackets, such as "<b>", do not match and stay
// as typed.
CarriedText carried_autokey_phrase(const QString& phrase) {
    static const QRegularExpression kMacro(
        QStringLiteral(R"(<(cursor|date|file|script|system|choice|input|clipboard|selection)(\s[^>]*)?>)"));
    static const QRegularExpression kFormat(
        QStringLiteral(R"re(format\s*=\s*(?:"([^"]*)"|'([^']*)'|(\S+)))re"));
    CarriedText out;
    qsizetype done = 0;
    for (auto it = kMacro.globalMatch(phrase); it.hasNext();) {
        const auto m = it.next();
        // done is the end of the previous macro. In "Hi <cursor>you" this copies "Hi " and done
        // moves from 0 to 11; the copy after the loop adds "you".
        out.text += QStringView(phrase).sliced(done, m.capturedStart() - done);
        done = m.capturedEnd();
        const QString name = m.captured(1);
        if (name == u"cursor") {
            out.note = QStringLiteral("It places the cursor inside its text; Brevix leaves it at the end.");
            continue;
        }
        if (name != u"date") {
            out.problem = macro_problem(name);
            return out;
        }
        const auto f = kFormat.match(m.captured(2));
        // Only one of the three groups can take part in a match, and the others are empty, so
        // joining them gives the value however it was quoted.
        const QString format = f.captured(1) + f.captured(2) + f.captured(3);
        // A date macro without a format skips the conversion and is refused below, with an empty
        // format in the message.
        if (const auto variables = f.hasMatch() ? variables_for_strftime(format) : std::nullopt) {
            out.text += *variables;
            continue;
        }
        out.problem =
            QStringLiteral("It uses the date format \"%1\", which none of Brevix's variables gives.")
                .arg(format);
        return out;
    }
    out.text += QStringView(phrase).sliced(done);
    return out;
}

Result<ForeignImport> read_autokey_folder(const QString& folder) {
    auto found = read_import_folder(folder, [](const QString& path) {
        return path.endsWith(u".txt") || path.endsWith(u".json") || path.endsWith(u".py");
    });
    if (!found) return fail(found.error() + " Nothing was imported.");
    QHash<QString, const FolderFile*> by_path;
    // The map points into *found, which must stay unchanged while by_path is in use.
    for (const FolderFile& f : *found) by_path.insert(f.relative_path, &f);

    const QString top_category = QFileInfo(folder).fileName();
    ImportCollector collector(ImportKind::AutoKey);
    for (const FolderFile& file : *found) {
        const bool script = file.relative_path.endsWith(u".py");
        if (!file.relative_path.endsWith(u".txt") && !script) continue;
        const FolderFile* meta_file = metadata_for(by_path, file.relative_path);
        if (!meta_file) continue;  // A text file that is no phrase.
        const QString folder_name = folder_of(file.relative_path);
        const QString category = folder_name.isEmpty() ? top_category : folder_name;
        Json meta;
        try {
            meta = parse_json_file_text(meta_file->bytes);
        } catch (const std::exception& e) {
            return fail(QStringLiteral("In %1: %2 Nothing was imported.")
                            .arg(file_label(meta_file->relative_path), describe_json_error(e))
                            .toStdString());
        }
        if (!meta.is_object())
            return fail(
                QStringLiteral("In %1: the phrase's settings must be a JSON object. Nothing was imported.")
                    .arg(file_label(meta_file->relative_path))
                    .toStdString());
        QStringList abbreviations = abbreviations_of(meta);
        const QString name = base_name(file.relative_path);
        if (script) {
            collector.leave_out(category, abbreviations.value(0, name),
                                QStringLiteral("It is an AutoKey script, which Brevix cannot run."));
            continue;
        }
        if (abbreviations.isEmpty()) {
            collector.leave_out(category, name,
                                QStringLiteral("It has no abbreviation (only a hotkey or a menu entry)."));
            continue;
        }
        auto phrase = import_file_text(file.bytes, the_file(file.relative_path));
        if (!phrase) return fail(phrase.error() + " Nothing was imported.");
        const CarriedText carried = carried_autokey_phrase(*phrase);
        const QStringList notes = option_notes(meta);
        for (const QString& abbreviation : abbreviations) {
            if (!carried.problem.isEmpty()) {
                collector.leave_out(category, abbreviation, carried.problem);
                continue;
            }
            // Notes are attached only after add() has accepted the entry, and under the normalized
            // shortcut, not the spelling in the file.
            if (!collector.add(category, abbreviation, carried.text)) continue;
            if (!carried.note.isEmpty())
                collector.note(category, normalized_shortcut(abbreviation), carried.note);
            for (const QString& note : notes)
                collector.note(category, normalized_shortcut(abbreviation), note);
        }
        // Stops reading further files but still goes on to finish(), which gives the final result.
        if (collector.too_large()) break;
    }
    return std::move(collector).finish();
}

}  // namespace brevix
