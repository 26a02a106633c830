#include "ui/shortcut_list.h"

#include <QStringMatcher>
#include <QStringView>

#include "store/shortcut_rules.h"

namespace brevix {

namespace {

bool is_ascii(QStringView s) {
    for (const QChar c : s) {
        if (c.unicode() >= 0x80) return false;
    }
    return true;
}

// One query matched against many texts; the search tables are built once per query.
class Search {
public:
    explicit Search(const QString& query)
        : empty_(query.isEmpty()),
          ascii_(is_ascii(query)),
          exact_(query, Qt::CaseSensitive),
          folded_(query, Qt::CaseInsensitive) {}

    bool matches(const QString& shortcut, const QString& text) const {
        return empty_ || contains(shortcut) || contains(text);
    }

private:
    // The answer is that of lower-casing the text and searching it, without building a new string
    // per row and keystroke where that can be avoided. A case-insensitive search compares case-folded
    // characters: for ASCII text it gives the same answer; for other text it finds every position where
    // the lower-cased text matches, so a miss settles it. U+0130 is the one character whose lower case
    // is longer than itself, which would shift the positions.
    bool contains(const QString& haystack) const {
        if (is_ascii(haystack)) return ascii_ && folded_.indexIn(haystack) >= 0;
        if (!haystack.contains(kCapitalIWithDot) && folded_.indexIn(haystack) < 0) return false;
        return exact_.indexIn(haystack.toLower()) >= 0;
    }

    static constexpr QChar kCapitalIWithDot{0x0130};

    bool empty_;
    bool ascii_;
    QStringMatcher exact_;
    QStringMatcher folded_;
};

}  // namespace

QString search_query(const QString& search_text) {
    return search_text.trimmed().toLower();
}

bool shortcut_matches(const QString& shortcut, const QString& text, const QString& query) {
    return Search(query).matches(shortcut, text);
}

std::vector<std::size_t> filter_shortcuts(const Category& shortcuts, const QString& query) {
    std::vector<std::size_t> listed;
    listed.reserve(shortcuts.size());
    const Search search(query);
    for (std::size_t i = 0; i < shortcuts.size(); ++i) {
        const auto& [shortcut, text] = shortcuts.at_position(i);
        if (search.matches(shortcut, text)) listed.push_back(i);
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

QString typing_problem(const QString& shortcut) {
    switch (shortcut_flaw(shortcut)) {
        case ShortcutFlaw::kNone:
            return {};
        case ShortcutFlaw::kEmpty:
            return QStringLiteral(
                "This shortcut is empty, so it never expands. Delete it, or give its text a "
                "shortcut in the form.");
        case ShortcutFlaw::kWhiteSpace:
            return QStringLiteral(
                "This shortcut holds white space, which ends a word as it is typed, so it never expands. "
                "Load it into the form and store it under a shortcut without spaces.");
        case ShortcutFlaw::kCapitals:
            return QStringLiteral(
                "This shortcut holds capitals: it expands only when typed exactly so, and Update stores it "
                "in lower case as a new shortcut beside this one.");
    }
    return {};
}

QString shortcut_problem(const QString& shortcut, const QString& winner) {
    if (QString typing = typing_problem(shortcut); !typing.isEmpty() || winner.isEmpty()) return typing;
    return QStringLiteral(
               "The category \"%1\" holds this shortcut too and comes first, so typing it expands "
               "the text from \"%1\", never this one. Change the shortcut here or there.")
        .arg(winner);
}

}  // namespace brevix
