#include "ui/shortcut_list.h"

#include <QStringView>

namespace brevix {

namespace {

bool is_ascii(QStringView s) {
    for (const QChar c : s) {
        if (c.unicode() >= 0x80) return false;
    }
    return true;
}

// Lower-cases only when needed: for ASCII text, a case-insensitive search gives the same answer as
// lower-casing first, without building a new string for every row on every keystroke.
bool lower_contains(const QString& haystack, const QString& query, bool query_ascii) {
    if (is_ascii(haystack)) return query_ascii && haystack.contains(query, Qt::CaseInsensitive);
    return haystack.toLower().contains(query);
}

bool matches(const QString& shortcut, const QString& text, const QString& query, bool query_ascii) {
    return query.isEmpty() || lower_contains(shortcut, query, query_ascii) ||
           lower_contains(text, query, query_ascii);
}

}  // namespace

QString search_query(const QString& search_text) {
    return search_text.trimmed().toLower();
}

bool shortcut_matches(const QString& shortcut, const QString& text, const QString& query) {
    return matches(shortcut, text, query, is_ascii(query));
}

std::vector<std::size_t> filter_shortcuts(const Category& shortcuts, const QString& query) {
    std::vector<std::size_t> listed;
    listed.reserve(shortcuts.size());
    const bool query_ascii = is_ascii(query);
    for (std::size_t i = 0; i < shortcuts.size(); ++i) {
        const auto& [shortcut, text] = shortcuts.at_position(i);
        if (matches(shortcut, text, query, query_ascii)) listed.push_back(i);
    }
    return listed;
}

QString preview_text(const QString& text) {
    qsizetype cut = 0;
    qsizetype code_points = 0;
    while (cut < text.size() && code_points < kPreviewCodePoints) {
        const bool pair =
            text.at(cut).isHighSurrogate() && cut + 1 < text.size() && text.at(cut + 1).isLowSurrogate();
        cut += pair ? 2 : 1;
        ++code_points;
    }
    QString preview = cut < text.size() ? text.left(cut) + QStringLiteral("...") : text;
    preview.replace(QChar(u'\n'), QStringLiteral(" \u21b5 "));
    return preview;
}

QString count_line(std::size_t shown, std::size_t total) {
    return QStringLiteral("%1 shown  \u2022  %2 total").arg(shown).arg(total);
}

QString empty_message(const QString& query) {
    return query.isEmpty() ? QStringLiteral("No shortcuts yet.\nAdd one below.")
                           : QStringLiteral("No shortcuts match your search.");
}

}  // namespace brevix
