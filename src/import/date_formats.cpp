/*
 * Turns a date format into text holding Brevix variables by scanning it from left to right. At
 * each position a table of format pieces is tried; a hit adds its variable and skips the piece,
 * and literal text is copied. A field without a table entry makes the whole format fail, so
 * callers get a full translation or nothing. The strftime and Qt scanners share this plan but have
 * their own tables and their own rule for escaped text.
 */
#include "import/date_formats.h"

#include <array>
#include <utility>

namespace brevix {

namespace {

using Piece = std::pair<const char16_t*, const char16_t*>;

// Longest first, so "%B %d, %Y" is taken whole before "%B" alone.
constexpr std::array<Piece, 8> kStrftimePieces = {{
    {u"%B %d, %Y", u"(date)"},
    {u"%m/%d/%Y", u"(date_short)"},
    {u"%I:%M %p", u"(time)"},
    {u"%H:%M", u"(time_24)"},
    {u"%R", u"(time_24)"},
    {u"%A", u"(day)"},
    {u"%B", u"(month)"},
    {u"%Y", u"(year)"},
}};

// The first entry that fits wins, so the full date must stand before "MMMM", and "hh:mm AP" before
// the bare "hh:mm".
constexpr std::array<Piece, 8> kQtPieces = {{
    {u"MMMM dd, yyyy", u"(date)"},
    {u"MM/dd/yyyy", u"(date_short)"},
    {u"hh:mm AP", u"(time)"},
    {u"HH:mm", u"(time_24)"},
    {u"dddd", u"(day)"},
    {u"MMMM", u"(month)"},
    {u"yyyy", u"(year)"},
    // Without an AM/PM marker Qt's "hh" is the 24-hour clock; checked below.
    {u"hh:mm", u"(time_24)"},
}};

// Outside quotes these letters count as format fields. One that starts no known piece fails the
// format instead of being copied as text.
bool is_qt_field_letter(QChar c) {
    return QStringView(u"dMyhHmszaApPtT").contains(c);
}

}  // namespace

std::optional<QString> variables_for_strftime(const QString& format) {
    QString out;
    for (qsizetype i = 0; i < format.size();) {
        bool matched = false;
        for (const auto& [piece, variable] : kStrftimePieces) {
            const QStringView p(piece);
            if (QStringView(format).sliced(i).startsWith(p)) {
                out += QStringView(variable);
                i += p.size();
                matched = true;
                break;
            }
        }
        if (matched) continue;
        if (format[i] != u'%') {
            out += format[i++];
            continue;
        }
        // An escaped percent sign: "100%% %Y" gives "100% (year)".
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            out += u'%';
            i += 2;
            continue;
        }
        // Another field, or a lone "%" at the end, has no variable: "%d.%m" fails at its first
        // character.
        return std::nullopt;
    }
    return out;
}

std::optional<QString> variables_for_qt_format(const QString& format) {
    // Looked for in the whole format, because a marker need not directly follow the minutes. In
    // "hh:mm  AP" with two spaces the "hh:mm AP" piece does not fit, and this flag keeps "hh:mm"
    // from passing as the 24-hour clock.
    const bool has_marker = format.contains(u'a', Qt::CaseInsensitive);
    QString out;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'') {
            // Quoted literal text; two quotes stand for one.
            const qsizetype end = format.indexOf(u'\'', i + 1);
            if (end == i + 1) {
                out += u'\'';
                i += 2;
                continue;
            }
            // A quote that is not closed leaves no way to tell text from fields.
            if (end < 0) return std::nullopt;
            out += QStringView(format).sliced(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (!is_qt_field_letter(c)) {
            out += c;
            ++i;
            continue;
        }
        bool matched = false;
        for (const auto& [piece, variable] : kQtPieces) {
            const QStringView p(piece);
            if (!QStringView(format).sliced(i).startsWith(p)) continue;
            const qsizetype end = i + p.size();
            // "yyyy" must not be the start of a longer run of the same letter.
            if (end < format.size() && format[end] == p.back()) continue;
            if (p == u"hh:mm" && has_marker) continue;
            out += QStringView(variable);
            i = end;
            matched = true;
            break;
        }
        // "dd.MM.yyyy" ends here at its first "d", since no piece is a day number alone.
        if (!matched) return std::nullopt;
    }
    return out;
}

}  // namespace brevix
