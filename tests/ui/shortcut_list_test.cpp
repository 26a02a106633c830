/*
 * Checks the shortcut list from its string helpers up to painted pixels. Previews, searching,
 * messages and typing problems are tested as plain functions, mostly from tables of cases. Then
 * come the model that holds the rows, the delegate that paints them and the view that swaps rows
 * for a message. Text as a user would type it goes through search_query first, because
 * shortcut_matches and filter_shortcuts are given a query that is already trimmed and lower-cased.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStyleOptionViewItem>

#include "qt_print.h"
#include "ui/shortcut_list.h"
#include "ui/shortcut_list_model.h"
#include "ui/shortcut_list_view.h"
#include "ui/shortcut_row_delegate.h"
#include "ui/theme.h"

namespace brevix {
namespace {

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A preview can be longer than seventy characters. With 69 letters, a line feed and "bc", the
// letters and the line feed are kept; the line feed then becomes three characters and the dots add
// three more, 75 in all.
TEST(Preview, CutsAtSeventyCodePointsThenMarksLineBreaks) {
    // One code point but two UTF-16 units: seventy of them have a size() of 140, and a cut made by
    // size() would keep only 35.
    const QString emoji = QStringLiteral("\U0001f600");
    struct Case {
        QString text;
        QString preview;
    };
    const Case cases[] = {
        {QString(70, u'a'), QString(70, u'a')},
        {QString(71, u'a'), QString(70, u'a') + QStringLiteral("...")},
        {QStringLiteral("one\ntwo"), QStringLiteral("one \u21b5 two")},
        {QStringLiteral("\n\n"), QStringLiteral(" \u21b5  \u21b5 ")},
        // A line feed counts among the seventy, and the cut comes before the arrows.
        {QString(69, u'a') + QStringLiteral("\nbc"), QString(69, u'a') + QStringLiteral(" \u21b5 ...")},
        // Code points, not UTF-16 units: seventy emoji are whole, the seventy-first is cut.
        {emoji.repeated(70), emoji.repeated(70)},
        {emoji.repeated(71), emoji.repeated(70) + QStringLiteral("...")},
        {QString(), QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(preview_text(c.text), c.preview) << c.text.toStdString();
}

TEST(Search, QueryIsTrimmedAndLowerCased) {
    EXPECT_EQ(search_query(QStringLiteral("  AdDr \t")), QStringLiteral("addr"));
    // Only white space leaves an empty query, which lists every shortcut. QString compares null
    // and empty as equal, so either result passes.
    EXPECT_EQ(search_query(QStringLiteral("   ")), QString());
    EXPECT_EQ(search_query(QStringLiteral("\u00c9T\u00c9")), QStringLiteral("\u00e9t\u00e9"));
}

TEST(Search, MatchesEitherTextAnywhereInAnyCase) {
    struct Case {
        const char* search;
        QString shortcut;
        QString text;
        bool listed;
    };
    // The query is looked for as one unbroken piece, so "bakerstreet" misses "Baker Street". Case
    // is ignored but accents are not: the unaccented Greek capitals miss the shortcut whose second
    // letter carries an accent, while the same letters without accents are found in either case.
    const Case cases[] = {
        {"", QStringLiteral("addr"), QStringLiteral("x"), true},
        {"   ", QStringLiteral("addr"), QStringLiteral("x"), true},
        {"ADDR", QStringLiteral("addr"), QStringLiteral("x"), true},
        {"dd", QStringLiteral("addr"), QStringLiteral("x"), true},
        {"street", QStringLiteral("addr"), QStringLiteral("221B Baker STREET, London"), true},
        {"baker street", QStringLiteral("a"), QStringLiteral("221B Baker Street"), true},
        {"bakerstreet", QStringLiteral("a"), QStringLiteral("221B Baker Street"), false},
        {"zzz", QStringLiteral("addr"), QStringLiteral("221B Baker Street"), false},
        // Beyond ASCII: the Unicode lower-case mapping on both sides.
        {"\u00c9T\u00c9", QStringLiteral("x"), QStringLiteral("Un \u00c9T\u00c9 chaud"), true},
        {"\u0394\u0395\u039b\u03a4\u0391", QStringLiteral("\u03b4\u03ad\u03bb\u03c4\u03b1"), QString(),
         false},
        {"\u03b4\u03b5\u03bb", QStringLiteral("x"), QStringLiteral("\u0394\u0395\u039b\u03a4\u0391"), true},
        // The Kelvin sign lower-cases to an ASCII k; an ASCII query still finds it.
        {"k", QStringLiteral("x"), QStringLiteral("5 \u212a"), true},
        {"\u00e9", QStringLiteral("cafe"), QStringLiteral("plain ascii"), false},
        {"\U0001f600", QStringLiteral("smile"), QStringLiteral("hi \U0001f600"), true},
    };
    for (const auto& c : cases) {
        const QString query = search_query(QString::fromUtf8(c.search));
        EXPECT_EQ(shortcut_matches(c.shortcut, c.text, query), c.listed)
            << c.search << " in " << c.text.toStdString();
        Category category;
        // This entry goes in first and takes index 0, so a hit on the case's own entry is index 1.
        // No query in the table occurs in it; even "zzz" is longer than "zz".
        category.insert_or_assign(QStringLiteral("zz"), QStringLiteral("qq"));
        category.insert_or_assign(c.shortcut, c.text);
        const std::vector<std::size_t> expected =
            c.listed ? std::vector<std::size_t>{1} : std::vector<std::size_t>{};
        // An empty query lists both entries rather than just index 1, so the expectation above
        // does not hold for it.
        if (query.isEmpty()) continue;
        EXPECT_EQ(filter_shortcuts(category, query), expected) << c.search;
    }
}

// The search skips lower-casing where a case-insensitive search already rules a text out; that is
// sound only while every character's lower case folds like the character itself.
TEST(Search, LowerCaseFoldsLikeTheCharacterForEveryCodePoint) {
    for (char32_t c = 0; c <= 0x10ffff; ++c) {
        // Surrogates are halves of a UTF-16 pair, not characters, and have no case of their own.
        if (c >= 0xd800 && c <= 0xdfff) continue;
        // fromUcs4 gives a temporary holding one or two UTF-16 units; toString copies them before
        // it goes.
        const QString original = QStringView(QChar::fromUcs4(c)).toString();
        const QString lower = original.toLower();
        if (lower.size() != original.size()) {
            EXPECT_EQ(static_cast<std::uint32_t>(c), 0x130u) << "lower case of a different length";
            continue;
        }
        const QList<uint> lower_code_points = lower.toUcs4();
        ASSERT_EQ(lower_code_points.size(), 1) << std::hex << static_cast<std::uint32_t>(c);
        const char32_t l = lower_code_points.front();
        // Both sides use the one-to-one folding. The Kelvin sign, for example, lower-cases to k,
        // and both it and k fold to k. ASSERT stops at the first mismatch instead of reporting up
        // to a million of them.
        ASSERT_EQ(QChar::toCaseFolded(l), QChar::toCaseFolded(c))
            << std::hex << static_cast<std::uint32_t>(c);
    }
}

TEST(Search, AgreesWithLowerCasingOnAwkwardCharacters) {
    const QStringList texts = {
        q("Stra\u00dfe"),
        q("STRA\u1e9eE"),
        q("\u0130stanbul"),
        q("I\u0307x"),
        q("\u0131rmak"),
        q("5 \u212a"),
        q("\u2126 ohm"),
        q("\u039f\u0394\u039f\u03a3"),
        q("\u03bf\u03b4\u03bf\u03c2"),
        q("\u017fs"),
        q("\u13a0\uab70"),
        q("\U00010400\U00010428"),
        q("\u01c5 \u01c4"),
        q("\ufb00"),
        q("plain"),
    };
    const QStringList queries = {q("s"),      q("ss"),     q("\u00df"),     q("i"),      q("i\u0307"),
                                 q("\u0130"), q("\u0131"), q("k"),          q("\u03c9"), q("\u03c3"),
                                 q("\u03c2"), q("\uab70"), q("\U00010428"), q("\u01c6"), q("ff"),
                                 q("\ufb00"), q("stan"),   q("x")};
    for (const QString& text : texts) {
        for (const QString& typed : queries) {
            const QString query = search_query(typed);
            // None of the queries occurs in the shortcut "-", so the text alone decides the
            // result.
            EXPECT_EQ(shortcut_matches(QStringLiteral("-"), text, query), text.toLower().contains(query))
                << text.toStdString() << " / " << typed.toStdString();
        }
    }
}

TEST(Search, KeepsTheCategorysOrder) {
    Category category;
    for (const char* k : {"b1", "a", "b2", "c", "b3"}) category.insert_or_assign(QString::fromLatin1(k), {});
    // The result holds positions in the category, in insertion order: b1, b2 and b3 were added
    // first, third and fifth. An empty query gives every position.
    EXPECT_EQ(filter_shortcuts(category, QStringLiteral("b")), (std::vector<std::size_t>{0, 2, 4}));
    EXPECT_EQ(filter_shortcuts(category, QString()), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
}

TEST(ListTexts, CountLineAndEmptyMessages) {
    // Numbers are written without digit grouping, as the 100000 below shows.
    EXPECT_EQ(count_line(3, 12), QStringLiteral("3 shown  \u2022  12 total"));
    EXPECT_EQ(count_line(100000, 100001), QStringLiteral("100000 shown  \u2022  100001 total"));
    EXPECT_EQ(empty_message(QString()), QStringLiteral("No shortcuts yet.\nAdd one below."));
    EXPECT_EQ(empty_message(QStringLiteral("x")), QStringLiteral("No shortcuts match your search."));
}

TEST(TypingProblem, NamesWhatKeepsAStoredShortcutFromBeingTyped) {
    struct Case {
        const char* shortcut;
        const char* problem;  // a word the explanation holds; empty when it can be typed
    };
    // Lower-case letters beyond ASCII and signs without case can be typed, as the accented e and
    // the euro sign show. A no-break space counts as white space, and a single capital is enough
    // to be refused.
    const Case cases[] = {
        {"addr", ""},
        {"e.g.", ""},
        {"caf\u00e9", ""},
        {"\u20ac", ""},
        {"my addr", "white space"},
        {"a\tb", "white space"},
        {"no\u00a0break", "white space"},
        {"ADDR", "capitals"},
        {"Addr", "capitals"},
        {"\u00c4rger", "capitals"},
        {"", "empty"},
    };
    for (const Case& c : cases) {
        const QString problem = typing_problem(QString::fromUtf8(c.shortcut));
        if (*c.problem == '\0') {
            EXPECT_TRUE(problem.isEmpty()) << c.shortcut << ": " << problem.toStdString();
        } else {
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem)))
                << c.shortcut << ": " << problem.toStdString();
        }
    }
}

TEST(ShortcutListModel, ResetReplacesEveryRowAndGivesPreviews) {
    ShortcutListModel model;
    model.reset_rows({{QStringLiteral("a"), QStringLiteral("one\ntwo"), false},
                      {QStringLiteral("b"), QString(71, u'x'), true}});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0).data(ShortcutListModel::ShortcutRole).toString(), QStringLiteral("a"));
    EXPECT_EQ(model.index(0).data(ShortcutListModel::ExpansionRole).toString(), QStringLiteral("one\ntwo"));
    EXPECT_EQ(model.index(0).data(ShortcutListModel::PreviewRole).toString(),
              QStringLiteral("one \u21b5 two"));
    EXPECT_FALSE(model.index(0).data(ShortcutListModel::SelectedRole).toBool());
    EXPECT_TRUE(model.index(1).data(ShortcutListModel::SelectedRole).toBool());
    model.reset_rows({{QStringLiteral("c"), QString(), false}});
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0).data(ShortcutListModel::ShortcutRole).toString(), QStringLiteral("c"));
    // Only row 0 is left, so index(1) is an invalid index and its data an invalid QVariant. That
    // tells a removed row from one that is merely blank.
    EXPECT_FALSE(model.index(1).data(ShortcutListModel::ShortcutRole).isValid());
}

QColor pixel(const QImage& image, QPoint p) {
    return image.pixelColor(p);
}

TEST(ShortcutRowDelegate, PaintsRowAndChipInEitherLook) {
    ShortcutListModel model;
    model.reset_rows({{QStringLiteral("a"), QStringLiteral("x"), false},
                      {QStringLiteral("b"), QStringLiteral("y"), true}});
    ShortcutRowDelegate delegate;
    QStyleOptionViewItem option;
    const QSize hint = delegate.sizeHint(option, model.index(0));
    EXPECT_EQ(hint.height(), theme::kRowHeight + 2 * theme::kRowPadY);

    struct Case {
        int row;
        const char* row_fill;
        const char* chip_fill;
    };
    // Row 0 is not selected and row 1 is, so each pass expects its own pair of fills.
    for (const Case& c : {Case{0, theme::kPanel, theme::kRaised}, Case{1, theme::kLine, theme::kBorder}}) {
        QImage image(400, hint.height(), QImage::Format_RGB32);
        // A new QImage has undefined pixels; the checks on unpainted spots need this known
        // background.
        image.fill(QColor(theme::kWindowBackground));
        option.rect = QRect(0, 0, 400, hint.height());
        {
            // The inner scope ends the painter before any pixel is read.
            QPainter painter(&image);
            delegate.paint(&painter, option, model.index(c.row));
        }
        const QRect chip = ShortcutRowDelegate::chip_rect(option.rect);
        EXPECT_EQ(chip.size(), theme::kChipSize);
        EXPECT_EQ(chip.left(), theme::kChipPadLeft);
        EXPECT_EQ(ShortcutRowDelegate::preview_rect(option.rect).left(),
                  theme::kChipPadLeft + theme::kChipSize.width() + theme::kChipPadRight);
        // Inside the row, clear of chip and text; the spacing above the row shows what lies behind.
        EXPECT_EQ(pixel(image, {390, hint.height() / 2}), QColor(c.row_fill)) << c.row;
        EXPECT_EQ(pixel(image, {chip.left() + 4, chip.center().y()}), QColor(c.chip_fill)) << c.row;
        EXPECT_EQ(pixel(image, {200, 0}), QColor(theme::kWindowBackground));
        // Rounded corners leave the very corner of the row unpainted.
        EXPECT_EQ(pixel(image, {0, theme::kRowPadY}), QColor(theme::kWindowBackground));
    }
}

TEST(ShortcutListView, MessageStandsInPlaceOfRows) {
    ShortcutListView view;
    view.show_rows({{QStringLiteral("a"), QStringLiteral("x"), false}});
    EXPECT_EQ(view.model()->rowCount(), 1);
    EXPECT_TRUE(view.message().isEmpty());
    view.show_message(QStringLiteral("No shortcuts yet.\nAdd one below."));
    // Showing a message also empties the model, so rows and message are not present together;
    // show_rows clears the message in turn.
    EXPECT_EQ(view.model()->rowCount(), 0);
    EXPECT_EQ(view.message(), QStringLiteral("No shortcuts yet.\nAdd one below."));
    view.show_rows({{QStringLiteral("b"), QStringLiteral("y"), false}});
    EXPECT_TRUE(view.message().isEmpty());
}

}  // namespace
}  // namespace brevix
