/*
 * Checks the small parts behind the snippet form: reading and checking its input, category names,
 * the look of the switch, and the form's keys. The input tests run text through
 * read_snippet_input() and then check_snippet_input(), since cleaning comes first and the check
 * judges the cleaned result. The key tests send events to real Qt widgets watched by a FormKeys
 * and look at both the callbacks and the text left behind. box_text() ties the two halves
 * together: it must return the box's contents unchanged, however the line breaks got there.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "qt_print.h"
#include "ui/category_names.h"
#include "ui/form_keys.h"
#include "ui/snippet_form.h"
#include "ui/switch_look.h"
#include "ui/theme.h"

namespace brevix {
namespace {

// Each case gives the raw key and value, the expected problem and the cleaned input, which is
// compared even when the check fails. Several cases are wrong in two ways to fix the order: both
// fields empty reports the keyword, and "a b" without text reports the text before the space.
TEST(SnippetInput, ValidatesInOrderAfterTrimmingAndLowerCasing) {
    struct Case {
        QString key;
        QString value;
        std::optional<QString> problem;
        QString shortcut;
        QString text;
    };
    const std::optional<QString> ok;
    const QString no_key = QStringLiteral("Please enter a shortcut keyword.");
    const QString no_text = QStringLiteral("Please enter the expansion text.");
    const QString spaces = QStringLiteral("Shortcut cannot contain spaces.");
    // Trimming the text takes off outer white space only: "\n\n line one\n\n line two \n\n" keeps
    // its inner blank line and the space before "line two". The last case needs Unicode
    // lower-casing, as an ASCII one would leave the accented capitals.
    const Case cases[] = {
        {QStringLiteral("  AdDr  "), QStringLiteral("x"), ok, QStringLiteral("addr"), QStringLiteral("x")},
        {QString(), QString(), no_key, {}, {}},
        {QStringLiteral("   "), QStringLiteral("x"), no_key, {}, QStringLiteral("x")},
        {QStringLiteral("a b"), QString(), no_text, QStringLiteral("a b"), {}},
        {QStringLiteral("k"), QStringLiteral(" \n \n "), no_text, QStringLiteral("k"), {}},
        {QStringLiteral("a b"), QStringLiteral("x"), spaces, QStringLiteral("a b"), QStringLiteral("x")},
        // Any white space inside is refused, as the list marks it: it would never expand.
        {QStringLiteral("a\tb"), QStringLiteral("x"), spaces, QStringLiteral("a\tb"), QStringLiteral("x")},
        {QStringLiteral("a\u00a0b"), QStringLiteral("x"), spaces, QStringLiteral("a\u00a0b"),
         QStringLiteral("x")},
        {QStringLiteral("k"), QStringLiteral("\n\n line one\n\n line two \n\n"), ok, QStringLiteral("k"),
         QStringLiteral("line one\n\n line two")},
        {QStringLiteral("\u00c9T\u00c9"), QStringLiteral("x"), ok, QStringLiteral("\u00e9t\u00e9"),
         QStringLiteral("x")},
    };
    for (const auto& c : cases) {
        const SnippetInput input = read_snippet_input(c.key, c.value);
        EXPECT_EQ(input.shortcut, c.shortcut) << c.key.toStdString();
        EXPECT_EQ(input.text, c.text) << c.key.toStdString();
        const Result<> checked = check_snippet_input(input);
        // No problem in the case means the check must pass; error() is read only when one is
        // expected.
        EXPECT_EQ(checked.ok(), !c.problem) << c.key.toStdString();
        if (c.problem) {
            EXPECT_EQ(QString::fromStdString(checked.error()), *c.problem) << c.key.toStdString();
        }
    }
}

// QPlainTextEdit::toPlainText() turns a no-break space into a plain space and U+2028 into a line
// feed, so box_text() has to read the box in a way that keeps both. Leading and trailing blank
// lines must survive here too; trimming belongs to read_snippet_input().
TEST(SnippetInput, TheTextBoxGivesBackExactlyWhatItWasGiven) {
    const QString texts[] = {
        QStringLiteral("one\ntwo"),
        QString::fromUtf8("no\u00a0break and\u2028line separator"),
        QStringLiteral("\n\nblank lines\n\n"),
        QString::fromUtf8("tab\there \U0001F600"),
    };
    QPlainTextEdit box;
    for (const QString& text : texts) {
        box.setPlainText(text);
        EXPECT_EQ(box_text(box), text);
    }
}

// A cancelled dialog (nullopt) and a blank name both come out as nullopt, so a caller has one case
// to handle. Renaming compares names exactly and leaves the category itself out: Work to Work
// passes, and so does Work to work.
TEST(CategoryNames, DialogInputAndRenameChecks) {
    EXPECT_EQ(category_name_from_input(std::nullopt), std::nullopt);
    EXPECT_EQ(category_name_from_input(QString()), std::nullopt);
    EXPECT_EQ(category_name_from_input(QStringLiteral(" \t ")), std::nullopt);
    EXPECT_EQ(category_name_from_input(QStringLiteral("  Work  ")), QStringLiteral("Work"));

    CategoryMap map;
    // operator[] alone is enough to create the empty category.
    map[QStringLiteral("General")];
    map[QStringLiteral("Work")];
    EXPECT_EQ(check_rename(map, QStringLiteral("Work"), QString()).error(), "Please enter a category name.");
    EXPECT_EQ(check_rename(map, QStringLiteral("Work"), QStringLiteral("General")).error(),
              "A category named 'General' already exists.");
    EXPECT_TRUE(check_rename(map, QStringLiteral("Work"), QStringLiteral("Work")).ok());
    EXPECT_TRUE(check_rename(map, QStringLiteral("Work"), QStringLiteral("work")).ok());
}

// Whatever the colours, each state's texts stand out from their fill, and the two states differ in
// everything the user or a screen reader meets.
TEST(SwitchLook, EachStateIsReadableAndTellsItselfApart) {
    const SwitchLook off = switch_look(false);
    const SwitchLook on = switch_look(true);
    for (const SwitchLook& look : {off, on}) {
        // The colours are C strings; EXPECT_STRNE compares their characters, where EXPECT_NE would
        // compare pointers.
        EXPECT_STRNE(look.toggle_text_color, look.toggle_fill) << look.toggle_text.toStdString();
        EXPECT_STRNE(look.status_color, look.pill_fill) << look.toggle_text.toStdString();
        EXPECT_FALSE(look.status_description.isEmpty());
    }
    EXPECT_NE(off.toggle_text, on.toggle_text);
    EXPECT_STRNE(off.toggle_fill, on.toggle_fill);
    EXPECT_NE(off.status_text, on.status_text);
    EXPECT_STRNE(off.pill_fill, on.pill_fill);
    EXPECT_NE(off.status_description, on.status_description);
}

// One FormKeys serves both widgets, so the counters add up over them: one submit from each makes
// 2, and likewise for the clears.
TEST(FormKeys, CtrlEnterSubmitsEscapeClearsOtherKeysPass) {
    QLineEdit line;
    QPlainTextEdit box;
    int submits = 0;
    int clears = 0;
    FormKeys keys([&] { ++submits; }, [&] { ++clears; }, nullptr);
    keys.watch(&line);
    keys.watch(&box);
    QTest::keyClick(&line, Qt::Key_Return, Qt::ControlModifier);
    // Enter on the number pad is a different key from Return and carries KeypadModifier, so a test
    // for exactly ControlModifier would miss it.
    QTest::keyClick(&box, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(submits, 2);
    EXPECT_TRUE(box.toPlainText().isEmpty()) << "Ctrl+Enter must not also break the line";
    QTest::keyClick(&box, Qt::Key_Escape);
    QTest::keyClick(&line, Qt::Key_Escape);
    EXPECT_EQ(clears, 2);
    // The box is still empty at this point, so a single "\n" shows that plain Return reaches it
    // and that the earlier keys left nothing behind.
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClicks(&line, QStringLiteral("ab"));
    EXPECT_EQ(box.toPlainText(), QStringLiteral("\n"));
    EXPECT_EQ(line.text(), QStringLiteral("ab"));
    EXPECT_EQ(submits, 2);
    EXPECT_EQ(clears, 2);
}

// QPlainTextEdit by itself answers Shift+Return with a U+2028 line separator instead of a new
// block. box_text() would hand that character on, so the keys have to be turned into an ordinary
// break while typing.
TEST(FormKeys, EveryLineBreakTypedInTheTextBoxIsALineFeed) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    const Case cases[] = {
        {Qt::Key_Return, Qt::NoModifier},
        {Qt::Key_Return, Qt::ShiftModifier},
        {Qt::Key_Enter, Qt::KeypadModifier},
        {Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier},
    };
    for (const Case& c : cases) {
        QPlainTextEdit box;
        FormKeys keys([] {}, [] {}, nullptr);
        keys.watch(&box);
        QTest::keyClicks(&box, QStringLiteral("one"));
        QTest::keyClick(&box, c.key, c.mods);
        QTest::keyClicks(&box, QStringLiteral("two"));
        EXPECT_EQ(box_text(box), QStringLiteral("one\ntwo")) << "key " << c.key << " mods " << c.mods;
        // A line separator would leave the text in one block; two blocks prove a real paragraph
        // break.
        EXPECT_EQ(box.blockCount(), 2);
    }
}

}  // namespace
}  // namespace brevix
