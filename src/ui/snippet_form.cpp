/*
 * Turns the raw contents of the editor's two fields into the pair that gets stored, and says which
 * warning, if any, that pair deserves. Reading has to come before checking: the check tests for
 * emptiness only, so a field of nothing but blanks is caught because reading has already trimmed
 * it.
 */
#include "ui/snippet_form.h"

#include <QPlainTextEdit>
#include <QTextDocument>

#include "store/shortcut_rules.h"
#include "ui/theme.h"

namespace brevix {

SnippetInput read_snippet_input(const QString& key_text, const QString& value_text) {
    return {normalized_shortcut(key_text), value_text.trimmed()};
}

Result<> check_snippet_input(const SnippetInput& input) {
    const ShortcutFlaw flaw = shortcut_flaw(input.shortcut);
    // The flaw is worked out once but tested in two places, so a missing text is reported ahead of
    // a space in the shortcut: "a b" with no text gets the expansion text warning.
    if (flaw == ShortcutFlaw::kEmpty) return fail("Please enter a shortcut keyword.");
    if (input.text.isEmpty()) return fail("Please enter the expansion text.");
    // Capitals cannot be left after normalized_shortcut; white space is all that can keep it untypable.
    if (flaw == ShortcutFlaw::kWhiteSpace) return fail("Shortcut cannot contain spaces.");
    return {};
}

QStringList variable_button_texts() {
    return {QStringLiteral("(date)"), QStringLiteral("(time)"), QStringLiteral("(day)"),
            QStringLiteral("(month)"), QStringLiteral("(year)")};
}

QStringList all_variable_texts() {
    return {QStringLiteral("(date)"),      QStringLiteral("(date_short)"), QStringLiteral("(time)"),
            QStringLiteral("(time_24)"),   QStringLiteral("(day)"),        QStringLiteral("(month)"),
            QStringLiteral("(year)"),      QStringLiteral("(cursor)"),     QStringLiteral("(clipboard)"),
            QStringLiteral("(input:Name)")};
}

int variable_button_width(const QString& text) {
    // For "(date)", six characters, this gives 7 * 6 + 4 = 46 pixels.
    return theme::kVariablePxPerChar * static_cast<int>(text.size()) + theme::kVariableExtraPx;
}

QString box_text(const QPlainTextEdit& box) {
    QString text = box.document()->toRawText();
    // Paragraphs are where the text had line feeds.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

}  // namespace brevix
