#include "ui/snippet_form.h"

#include <QPlainTextEdit>
#include <QTextDocument>

#include "ui/theme.h"

namespace brevix {

SnippetInput read_snippet_input(const QString& key_text, const QString& value_text) {
    return {key_text.trimmed().toLower(), value_text.trimmed()};
}

std::optional<QString> snippet_input_problem(const SnippetInput& input) {
    if (input.shortcut.isEmpty()) return QStringLiteral("Please enter a shortcut keyword.");
    if (input.text.isEmpty()) return QStringLiteral("Please enter the expansion text.");
    if (input.shortcut.contains(QChar(u' '))) return QStringLiteral("Shortcut cannot contain spaces.");
    return std::nullopt;
}

QStringList variable_button_texts() {
    return {QStringLiteral("(date)"), QStringLiteral("(time)"), QStringLiteral("(day)"),
            QStringLiteral("(month)"), QStringLiteral("(year)")};
}

int variable_button_width(const QString& text) {
    return theme::kVariablePxPerChar * static_cast<int>(text.size()) + theme::kVariableExtraPx;
}

QString box_text(const QPlainTextEdit& box) {
    QString text = box.document()->toRawText();
    // Paragraphs are where the text had line feeds.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

}  // namespace brevix
