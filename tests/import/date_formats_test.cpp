/*
 * Compares tables of strftime and Qt date formats with the variable text each one maps to, or with
 * nullopt where the variables cannot give the same output.
 */
#include "import/date_formats.h"

#include <gtest/gtest.h>

#include "qt_print.h"

namespace brevix {
namespace {

TEST(DateFormats, MapOnlyWhatBrevixVariablesGiveExactly) {
    struct Case {
        const char* format;
        // nullopt refuses the format as a whole: "%H:%M:%S" does not become "(time_24)" with the
        // seconds left over.
        std::optional<QString> variables;
    };
    // The longest match wins, so "%B %d, %Y" is (date) and not (month) with a rest, while "%B %Y"
    // falls back to two variables.
    const Case strftime_cases[] = {
        {"%B %d, %Y", "(date)"},
        {"%m/%d/%Y", "(date_short)"},
        {"%I:%M %p", "(time)"},
        {"%H:%M", "(time_24)"},
        {"%R", "(time_24)"},
        {"%A", "(day)"},
        {"%B", "(month)"},
        {"%Y", "(year)"},
        {"%A, %B %d, %Y", "(day), (date)"},
        {"%B %Y", "(month) (year)"},
        {"100%% on %A", "100% on (day)"},
        {"%d/%m/%Y", std::nullopt},  // day first: no variable
        {"%m/%d/%y", std::nullopt},  // two-digit year
        {"%H:%M:%S", std::nullopt},  // seconds
        {"%-d", std::nullopt},
        {"%b", std::nullopt},
        {"%", std::nullopt},
    };
    for (const auto& c : strftime_cases) EXPECT_EQ(variables_for_strftime(c.format), c.variables) << c.format;

    // Quoted text is literal and loses its quotes, and an unclosed quote is refused.
    const Case qt_cases[] = {
        {"MMMM dd, yyyy", "(date)"}, {"MM/dd/yyyy", "(date_short)"},
        {"hh:mm AP", "(time)"},      {"HH:mm", "(time_24)"},
        {"hh:mm", "(time_24)"},  // without AM/PM Qt's hh is the 24-hour clock
        {"dddd", "(day)"},           {"'Week of' MMMM", "Week of (month)"},
        {"yyyy", "(year)"},          {"hh:mm ap", std::nullopt},  // lower-case am/pm
        {"hh:mm a", std::nullopt},   {"dd.MM.yy", std::nullopt},
        {"yyyyy", std::nullopt},     {"ddd", std::nullopt},
        {"'open", std::nullopt},
    };
    for (const auto& c : qt_cases) EXPECT_EQ(variables_for_qt_format(c.format), c.variables) << c.format;
}

}  // namespace
}  // namespace brevix
