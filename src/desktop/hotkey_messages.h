#pragma once
#include <QKeySequence>
#include <string>

namespace brevix {

// What the user reads when a chord cannot be taken, naming the chord as Settings shows it.
std::string chord_taken_message(const QKeySequence& chord);
std::string chord_unusable_message(const QKeySequence& chord);
std::string chord_failed_message(const QKeySequence& chord, const std::string& reason);
// Where no X display can be reached (a console, or Wayland without X): no chord can be taken.
std::string no_display_message(const QKeySequence& chord);

}  // namespace brevix
