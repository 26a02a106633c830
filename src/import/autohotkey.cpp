/*
 * Reads an AutoHotkey script and passes the hotstrings that amount to plain text to an
 * ImportCollector, with notes on options that will act differently. parse_autohotkey_file()
 * decodes the bytes and runs ScriptReader, whose methods share one line cursor, `next_`: section()
 * and skip_code() move it past the lines that belong to a hotstring. #Hotstring and #If directives
 * change state that holds for the hotstrings below them. A replacement has its escapes translated
 * first and, unless raw, is then read as Send would read it. What cannot be carried is left out
 * with a reason; an unclosed continuation section fails the import.
 */
#include <QRegularExpression>
#include <QStringList>
#include <optional>

#include "import/foreign_import.h"
#include "import/format_signs.h"
#include "import/import_collector.h"
#include "import/import_text.h"

namespace brevix {

namespace {

// The options in force for one hotstring, or the defaults for those that follow. `raw` decides
// whether the text goes through send_text() and `runs_code` leaves the hotstring out; the other
// flags only lead to notes.
struct Options {
    bool no_ending_key = false;   // *
    bool inside_words = false;    // ?
    bool keep_typed = false;      // B0
    bool omit_ending = false;     // O
    bool case_sensitive = false;  // C
    bool keep_case = false;       // C1
    bool raw = false;             // R, T
    bool runs_code = false;       // X
};

// Applies an option string such as "*?B0C" on top of `base`. A letter followed by 0 turns it off.
Options parse_options(const QString& text, Options base) {
    Options o = base;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i].toUpper();
        qsizetype j = i + 1;
        while (j < text.size() && text[j].isDigit()) ++j;
        // Empty when no number follows the letter, which counts as on. In "*?B0C" the B has "0",
        // so `on` is false and keep_typed becomes true, while the C has none and sets
        // case_sensitive.
        const QString digits = text.mid(i + 1, j - i - 1);
        const bool on = digits != u"0";
        switch (c.unicode()) {
            case '*':
                o.no_ending_key = on;
                break;
            case '?':
                o.inside_words = on;
                break;
            case 'B':
                o.keep_typed = !on;
                break;
            case 'O':
                o.omit_ending = on;
                break;
            case 'C':
                // Both flags are written each time, so they are never both set by one C and a
                // default is overridden: C sets the first, C1 the second, C0 clears both.
                o.case_sensitive = on && digits != u"1";
                o.keep_case = digits == u"1";
                break;
            case 'R':
            case 'T':
                o.raw = on;
                break;
            case 'X':
                o.runs_code = on;
                break;
            case 'S':
                // SI, SP, SE: the send mode.
                if (j < text.size() && QStringView(u"IPEipe").contains(text[j])) ++j;
                break;
            default:
                break;  // K, P, Z: delays, priority, reset; nothing to carry.
        }
        // `j` is the first character not yet used, and the loop's ++i lands on it: in "B0C" the B
        // leaves j at 2, i becomes 1, and C comes next.
        i = j - 1;
    }
    return o;
}

// One sentence for each option the imported shortcut will not follow. The hotstring is still
// imported; hotstring() attaches these to it afterwards.
QStringList option_notes(const Options& o) {
    QStringList notes;
    if (o.no_ending_key)
        notes << QStringLiteral(
            "It fires without an ending key (the * option); in Brevix Space, Tab or Enter "
            "ends the shortcut.");
    if (o.inside_words)
        notes << QStringLiteral("It fires inside words (the ? option); Brevix expands whole words only.");
    if (o.keep_typed)
        notes << QStringLiteral("It keeps the typed abbreviation (the B0 option); Brevix erases it.");
    if (o.omit_ending)
        notes << QStringLiteral("It leaves out the ending key (the O option); Brevix keeps it.");
    if (o.case_sensitive)
        notes << QStringLiteral(
            "It fires only in the case written (the C option); Brevix expands it in any "
            "case.");
    if (o.keep_case)
        notes << QStringLiteral("It keeps its text's case (the C1 option); Brevix follows the case typed.");
    return notes;
}

// The escape sequences AutoHotkey translates in every mode.
QString unescape(const QString& text, bool literal_backticks) {
    if (literal_backticks) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backtick at the very end has nothing to escape and stays as it is.
        if (text[i] != u'`' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const QChar c = text[++i];
        switch (c.unicode()) {
            case 'n':
                out += u'\n';
                break;
            case 'r':
                out += u'\r';
                break;
            case 't':
                out += u'\t';
                break;
            case 's':
                out += u' ';
                break;
            case 'b':
                out += u'\b';
                break;
            case 'f':
                out += u'\f';
                break;
            case 'v':
                out += u'\v';
                break;
            case 'a':
                out += u'\a';
                break;
            default:
                out += c;
                break;  // `; `` `: `{ and the like stand for the character itself.
        }
    }
    // Escapes written as "`r`n" have just become a pair of characters; the pair is one line break
    // in the result. A "\r" on its own stays.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return out;
}

// Send's key names that stand for text.
std::optional<QString> key_text(const QString& name) {
    const QString key = name.toLower();
    if (key == u"enter") return QStringLiteral("\n");
    if (key == u"tab") return QStringLiteral("\t");
    if (key == u"space") return QStringLiteral(" ");
    // Returns `name`, not the lowered `key`, so that {A} keeps its capital.
    if (name.size() == 1) return name;  // {!} {#} {+} {^} {{} {}} and any single character.
    static const QRegularExpression kCodePoint(QStringLiteral("^U\\+([0-9A-Fa-f]{1,6})$"));
    if (const auto m = kCodePoint.match(name); m.hasMatch()) {
        // Six hex digits at most fit easily in 32 bits. Zero, the surrogates and anything above
        // 0x10FFFF are no characters and fall through to nullopt, which send_text() reports as a
        // key it cannot press.
        const char32_t code = m.captured(1).toUInt(nullptr, 16);
        if (code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF))
            return QString::fromUcs4(&code, 1);
    }
    return std::nullopt;
}

// The text that Send types for `text` outside raw mode, or why it is keystrokes rather than text.
std::optional<QString> send_text(const QString& text, QString& problem) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Outside braces these signs are modifiers to Send: "^c" presses Ctrl+C. A single one
        // turns the whole text down, since dropping it would type something else.
        if (c == u'!' || c == u'^' || c == u'+' || c == u'#') {
            static const char16_t* const kNames[] = {u"Alt", u"Ctrl", u"Shift", u"Win"};
            // kNames follows the order of the signs in this string: "+" is at 2, and so is Shift.
            const qsizetype which = QStringView(u"!^+#").indexOf(c);
            problem = QStringLiteral(
                          "It sends %1 as the %2 key; written with the R or T option it would be "
                          "typed as it stands.")
                          .arg(c)
                          .arg(QStringView(kNames[which]));
            return std::nullopt;
        }
        if (c != u'{') {
            out += c;
            continue;
        }
        // "{}}" and "{{}" name a brace; otherwise the name ends at the first "}".
        qsizetype end = text.indexOf(u'}', i + 2);
        // For "{}}" the name is the brace at i + 1 and the end is i + 2. A "}" straight after the
        // "{" without a second one leaves no name, and -1 sends it to the message below.
        if (i + 1 < text.size() && text[i + 1] == u'}')
            end = i + 2 < text.size() && text[i + 2] == u'}' ? i + 2 : -1;
        if (end < 0) {
            problem = QStringLiteral("It holds a \"{\" without its \"}\".");
            return std::nullopt;
        }
        QString inner = text.mid(i + 1, end - i - 1);
        int repeat = 1;
        // Splits a repeat count from the name: "{Enter 2}" gives "Enter" and 2, so two line
        // breaks. Three digits cap the repeats at 999, and a count of 0 types nothing.
        static const QRegularExpression kRepeat(QStringLiteral("^(.+?)\\s+(\\d{1,3})$"));
        if (const auto m = kRepeat.match(inner); m.hasMatch()) {
            inner = m.captured(1);
            repeat = m.captured(2).toInt();
        }
        // From here on Send types everything literally, so the rest is taken unchanged, with its
        // braces and modifier signs, and the loop is done.
        if (inner.compare(u"Raw", Qt::CaseInsensitive) == 0 ||
            inner.compare(u"Text", Qt::CaseInsensitive) == 0) {
            out += text.mid(end + 1);
            return out;
        }
        const auto typed = key_text(inner);
        if (!typed) {
            problem = QStringLiteral("It presses the key {%1}, which Brevix cannot.").arg(inner);
            return std::nullopt;
        }
        for (int r = 0; r < repeat; ++r) out += *typed;
        // Puts `i` on the closing brace; the loop's ++i steps past it.
        i = end;
    }
    return out;
}

// The text before a comment: a ";" after a space or a tab, unless escaped.
QString without_comment(const QString& line) {
    // A backtick hides the character after it, so "a `; b ; c" is cut only at the second
    // semicolon. The escape itself stays in the text for unescape() to translate later, and the
    // blank before the ";" stays too.
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'`') {
            ++i;
            continue;
        }
        if (line[i] == u';' && (i == 0 || line[i - 1] == u' ' || line[i - 1] == u'\t')) return line.left(i);
    }
    return line;
}

// Takes off spaces and tabs only; QString::trimmed() would also remove other white space, such as
// no-break spaces, and cut at both ends.
QString trimmed_right(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && (s[n - 1] == u' ' || s[n - 1] == u'\t')) --n;
    return s.left(n);
}

QString trimmed_left(const QString& s) {
    qsizetype n = 0;
    while (n < s.size() && (s[n] == u' ' || s[n] == u'\t')) ++n;
    return s.mid(n);
}

// Captures the options, the abbreviation and the rest of the line: ":*:btw::by the way" gives "*",
// "btw" and "by the way". The abbreviation needs at least one character and ends at the first "::"
// after it, so it may begin with a colon itself: ":::)::smile" defines ":)".
const QRegularExpression& hotstring_line() {
    static const QRegularExpression kHotstring(QStringLiteral("^\\s*:([^:]*):(.+?)::(.*)$"));
    return kHotstring;
}

// One pass over one script. The category and the collector are held by reference and must outlive
// the reader.
class ScriptReader final {
public:
    ScriptReader(const QString& text, const QString& category, ImportCollector& collector)
        : lines_(text.split(u'\n')), category_(category), collector_(collector) {
        // Splitting at "\n" leaves the "\r" of Windows line endings. trimmed_right() does not
        // remove it, so it would end up in the text of continuation sections.
        for (QString& line : lines_)
            if (line.endsWith(u'\r')) line.chop(1);
    }

    Result<> read() {
        bool in_comment = false;
        // No step in the loop header: each round takes a line with next_++, and hotstring() may
        // move the cursor further. Once the collector is too large the reading stops, without an
        // error from here.
        for (next_ = 0; next_ < lines_.size() && !collector_.too_large();) {
            const qsizetype number = next_;
            const QString line = lines_[next_++];
            const QString bare = line.trimmed();
            if (in_comment) {
                if (bare.startsWith(u"*/")) in_comment = false;
                continue;
            }
            if (bare.startsWith(u"/*")) {
                // A comment closed on the line that opens it hides that line only.
                in_comment = !bare.contains(u"*/");
                continue;
            }
            // #If, #IfWinActive, #HotIf and the like: with a condition, the hotstrings below work only in
            // some windows; without one, everywhere again.
            if (bare.startsWith(u"#If", Qt::CaseInsensitive) ||
                bare.startsWith(u"#HotIf", Qt::CaseInsensitive)) {
                // Cuts the directive's name off at the first space. "#IfWinActive ahk_class
                // Notepad" leaves a condition, while a bare "#If", or one followed only by a
                // comment, leaves nothing and lifts the restriction.
                in_some_windows_ = !without_comment(bare).section(u' ', 1).trimmed().isEmpty();
                continue;
            }
            if (bare.startsWith(u"#Hotstring", Qt::CaseInsensitive)) {
                directive(bare.mid(10).trimmed());
                continue;
            }
            const auto m = hotstring_line().match(line);
            if (!m.hasMatch()) continue;
            // Hotstrings that are left out return success, so an error here means the lines can no
            // longer be told apart, and reading ends.
            if (auto r = hotstring(m.captured(1), m.captured(2), m.captured(3), number); !r.ok()) return r;
        }
        return {};
    }

private:
    // Handles what follows "#Hotstring". Ending keys are only noted, and what is not recognised by
    // name is read as option letters.
    void directive(const QString& rest) {
        if (rest.startsWith(u"EndChars", Qt::CaseInsensitive)) {
            collector_.note(
                category_, {},
                QStringLiteral("The script sets its own ending keys (#Hotstring EndChars); in Brevix "
                               "Space, Tab or Enter end a shortcut."));
            return;
        }
        // Has to come before parse_options(), which would take the O of "NoMouse" and the R of
        // "Reset" for options.
        if (rest.compare(u"NoMouse", Qt::CaseInsensitive) == 0 ||
            rest.startsWith(u"Reset", Qt::CaseInsensitive))
            return;
        // Defaults add up: "B0" and later "C" leave both in force until a directive such as "B"
        // turns one back. Hotstrings already read are not affected.
        defaults_ = parse_options(rest.simplified().remove(u' '), defaults_);
    }

    bool next_starts_section() const {
        return next_ < lines_.size() && lines_[next_].trimmed().startsWith(u'(');
    }

    // The lines of a continuation section, joined as its options say; the reader stands after it.
    Result<QString> section(qsizetype start) {
        // The cursor must be on the "(" line, as next_starts_section() has checked; what follows
        // the parenthesis is the option list.
        const QString options = lines_[next_++].trimmed().mid(1);
        // Without options, lines are joined by a line feed, lose trailing blanks, keep their
        // indentation, and have their escapes translated, with ";" as plain text. Options are
        // split at spaces, so a space as joiner is written "Join`s"; "Join" alone runs the lines
        // together.
        QString join = QStringLiteral("\n");
        bool ltrim = false, rtrim = true, comments = false, literal_backticks = false;
        for (const QString& option : options.split(u' ', Qt::SkipEmptyParts)) {
            if (option.startsWith(u"Join", Qt::CaseInsensitive))
                join = unescape(option.mid(4), false);
            else if (option.compare(u"LTrim", Qt::CaseInsensitive) == 0)
                ltrim = true;
            else if (option.compare(u"RTrim0", Qt::CaseInsensitive) == 0)
                rtrim = false;
            else if (option.compare(u"Comments", Qt::CaseInsensitive) == 0 ||
                     option.compare(u"C", Qt::CaseInsensitive) == 0)
                comments = true;
            else if (option == u"`")
                literal_backticks = true;
        }
        QStringList body;
        for (; next_ < lines_.size(); ++next_) {
            QString line = lines_[next_];
            if (trimmed_left(line).startsWith(u')')) {
                // Moves past the ")" so that read() goes on below the section.
                ++next_;
                QString joined = body.join(join);
                return literal_backticks ? joined : unescape(joined, false);
            }
            // Comments go before the right trim, which then also removes the blank that stood
            // before the ";".
            if (comments) line = without_comment(line);
            if (ltrim) line = trimmed_left(line);
            if (rtrim) line = trimmed_right(line);
            body << line;
        }
        return fail(QStringLiteral("The continuation section that begins on line %1 has no closing \")\".")
                        .arg(start + 2)
                        .toStdString());
    }

    // A hotstring whose action is code on the lines below: skip to its "return" or closing brace.
    void skip_code(bool braced) {
        // The opening brace stood on the hotstring's own line, so one level is already open.
        int depth = braced ? 1 : 0;
        for (; next_ < lines_.size(); ++next_) {
            const QString bare = without_comment(lines_[next_]).trimmed();
            // Code without a "return" ends where the next hotstring begins. The cursor stays on
            // that line so that read() still imports it.
            if (!braced && hotstring_line().match(lines_[next_]).hasMatch()) return;
            if (braced) {
                // Braces are summed over the whole line, so "} else {" changes nothing and does
                // not end the block.
                depth += static_cast<int>(bare.count(u'{')) - static_cast<int>(bare.count(u'}'));
                if (depth <= 0) {
                    ++next_;
                    return;
                }
            } else if (bare.compare(u"return", Qt::CaseInsensitive) == 0) {
                ++next_;
                return;
            }
        }
    }

    // Settles one hotstring and leaves the cursor after the lines that belong to it, whether it is
    // imported or not. Skipping them matters: code or section text that looks like a hotstring
    // would otherwise be read as one.
    Result<> hotstring(const QString& option_text, const QString& abbreviation, const QString& rest,
                       qsizetype line) {
        const Options o = parse_options(option_text, defaults_);
        QString replacement = without_comment(rest).trimmed();
        if (o.runs_code) {
            // Code written on the hotstring's own line takes no further lines; only an empty
            // action or a lone "{" does.
            if (replacement.isEmpty() || replacement == u"{") skip_code(replacement == u"{");
            collector_.leave_out(category_, abbreviation,
                                 QStringLiteral("It runs code (the X option), which Brevix cannot."));
            return {};
        }
        QString text;
        // Tested before the code branch, because a continuation section and code on the lines
        // below both start with an empty replacement.
        if (replacement.isEmpty() && next_starts_section()) {
            auto joined = section(line);
            if (!joined) return fail(joined.error());
            text = *joined;
        } else if (replacement.isEmpty() || replacement == u"{") {
            skip_code(replacement == u"{");
            collector_.leave_out(category_, abbreviation,
                                 QStringLiteral("It runs the code below it, which Brevix cannot."));
            return {};
        } else {
            // section() has already translated its own escapes, so only one-line text is done
            // here. A second pass would turn "``n", meant as a backtick and an n, into a line
            // break.
            text = unescape(replacement, false);
        }
        // Runs after the escapes, so an escaped sign such as "`!" still counts as a modifier here;
        // "{!}" is how Send is given the sign itself.
        if (!o.raw) {
            QString problem;
            const auto typed = send_text(text, problem);
            if (!typed) {
                collector_.leave_out(category_, abbreviation, problem);
                return {};
            }
            text = *typed;
        }
        // Notes belong to an imported shortcut, so they are skipped when add() returns false; the
        // script is still read to its end.
        if (!collector_.add(category_, abbreviation, text)) return {};
        for (const QString& note : option_notes(o))
            collector_.note(category_, normalized_shortcut(abbreviation), note);
        if (in_some_windows_)
            collector_.note(
                category_, normalized_shortcut(abbreviation),
                QStringLiteral("It works only in some windows (#If); Brevix expands it everywhere."));
        return {};
    }

    QStringList lines_;
    // Index of the next line to read, shared by read(), section() and skip_code(); equal to the
    // number of lines at the end.
    qsizetype next_ = 0;
    Options defaults_;
    bool in_some_windows_ = false;
    const QString& category_;
    ImportCollector& collector_;
};

}  // namespace

// One line of the form ":options:abbreviation::" is enough, wherever it stands. The multiline
// option lets "^" match at each line, and leaving "\n" out of the classes keeps options and
// abbreviation from running over a line end.
bool looks_like_autohotkey(const QString& text) {
    static const QRegularExpression kAnyHotstring(QStringLiteral("^\\s*:[^:\\n]*:[^\\n]+?::"),
                                                  QRegularExpression::MultilineOption);
    return kAnyHotstring.match(text).hasMatch();
}

Result<ForeignImport> parse_autohotkey_file(const QByteArray& bytes, const QString& category) {
    auto text = import_file_text(bytes, QStringLiteral("the script ") + file_label(category));
    if (!text) return fail(text.error() + " Nothing was imported.");
    ImportCollector collector(ImportKind::AutoHotkey);
    ScriptReader reader(*text, category, collector);
    // The collector goes away with what it had gathered, so a script that fails halfway imports
    // nothing, as the message says.
    if (auto r = reader.read(); !r.ok())
        return fail(QStringLiteral("In the script %1: %2 Nothing was imported.")
                        .arg(file_label(category), QString::fromStdString(r.error()))
                        .toStdString());
    return std::move(collector).finish();
}

}  // namespace brevix
