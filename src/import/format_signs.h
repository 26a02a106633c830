#pragma once
#include <QString>

namespace brevix {

// Whether a script's text holds at least one hotstring line.
bool looks_like_autohotkey(const QString& text);

// Brevix's variables in place of a phrase's or a snippet's own (AutoKey's <date format=...>,
// Beeftext's #{dateTime:...}), or the first thing that cannot be carried. `note` gets what is dropped
// while the text is still carried (a cursor position).
struct CarriedText {
    QString text;
    QString problem;
    QString note;
};
CarriedText carried_autokey_phrase(const QString& phrase);
CarriedText carried_beeftext_snippet(const QString& snippet);

}  // namespace brevix
