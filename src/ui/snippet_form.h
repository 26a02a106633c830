#pragma once
#include <QString>
#include <QStringList>

#include "base/result.h"

class QPlainTextEdit;

namespace brevix {

// A shortcut and its expansion text as the editor stores them.
struct SnippetInput {
    QString shortcut;
    QString text;
};

// The shortcut trimmed and lower-cased, the text trimmed; line breaks inside the text stay.
SnippetInput read_snippet_input(const QString& key_text, const QString& value_text);

// The text box's text exactly as it holds it. toPlainText() would turn no-break spaces into spaces
// and line separators into line feeds, so "Update" would change a text the user never touched.
QString box_text(const QPlainTextEdit& box);
// Fails with the warning for the first check that fails, in the order the user is told about them: no
// shortcut, no text, a shortcut that could never be typed (shortcut_flaw).
Result<> check_snippet_input(const SnippetInput& input);

// The variables that have buttons in the editor, in their order.
QStringList variable_button_texts();
// Every variable a text may hold, in the text box's "Insert Variable" menu: the buttons' ones, the
// other clock ones, the caret, the clipboard and a field to fill in.
QStringList all_variable_texts();
int variable_button_width(const QString& text);

}  // namespace brevix
