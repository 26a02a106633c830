#pragma once
#include <QString>
#include <optional>

namespace brevix {

// Brevix's variables that give exactly what a date format gives, literal text kept between them:
// "%A, %B %d, %Y" gives "(day), (date)". Nothing when some part has no such variable (a two-digit
// year, seconds, a day without its leading zero).
std::optional<QString> variables_for_strftime(const QString& format);
// The same for Qt's date-time format ("MMMM dd, yyyy"), which Beeftext uses.
std::optional<QString> variables_for_qt_format(const QString& format);

}  // namespace brevix
