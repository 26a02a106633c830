/*
 * Words the failures of taking a global hotkey as sentences for the user, built around the chord's
 * portable text, which is the same whatever language the interface uses.
 */
#include "hotkey_messages.h"

namespace brevix {

namespace {

std::string chord_text(const QKeySequence& chord) {
    return chord.toString(QKeySequence::PortableText).toStdString();
}

}  // namespace

std::string chord_taken_message(const QKeySequence& chord) {
    return chord_text(chord) + " is already used by another program; choose another chord in Settings.";
}

std::string chord_unusable_message(const QKeySequence& chord) {
    const std::string text = chord_text(chord);
    // An empty sequence has no text to name, so a sentence built on it would start with a gap; it
    // gets wording of its own.
    if (text.empty()) return "No chord is set for the picker; choose one in Settings.";
    return text + " cannot be a global hotkey on this keyboard; choose another chord in Settings.";
}

std::string chord_failed_message(const QKeySequence& chord, const std::string& reason) {
    return chord_text(chord) + " could not be made a global hotkey (" + reason +
           "); choose another chord in Settings.";
}

std::string no_display_message(const QKeySequence& chord) {
    return chord_text(chord) + " cannot work as a global hotkey: Brevix could not open the X display.";
}

}  // namespace brevix
