/*
 * Checks the text expand_variables gives for fixed moments, then for the real clock when no moment
 * is passed. The cases cover what each variable becomes, what stays as typed, the twelve-hour
 * clock, and English names under a German locale. kMarch5 is the shared moment, copied where a
 * test needs another time.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <ctime>
#include <string>

#include "expansion/variables.h"

namespace brevix {
namespace {

// Wednesday, 5 March 2025, 14:07.
constexpr Moment kMarch5{2025, 3, 5, 3, 14, 7};

TEST(ExpandVariables, FillsEachVariableFromOneMoment) {
    struct Case {
        std::u32string text;
        std::u32string result;
    };
    // Names must match exactly, so (Date), the unknown (hour) and the unclosed "(date" stay as
    // typed. In "(date_short(date)" the first parenthesis is never closed, so only the inner
    // (date) is filled in.
    const Case cases[] = {
        {U"Meeting on (day), (date) at (time)", U"Meeting on Wednesday, March 05, 2025 at 02:07 PM"},
        {U"Due (date_short), (time_24)", U"Due 03/05/2025, 14:07"},
        {U"(date)(date)", U"March 05, 2025March 05, 2025"},
        {U"((date))", U"(March 05, 2025)"},
        {U"(Date) (DATE) (hour) (date", U"(Date) (DATE) (hour) (date"},
        {U"(month) (year)", U"March 2025"},
        {U"no variables here", U"no variables here"},
        {U"", U""},
        {U"line\n(year)\n\u00e9(day)", U"line\n2025\n\u00e9Wednesday"},
        {U"(date_short(date)", U"(date_shortMarch 05, 2025"},
        // The caret and the clipboard are the backend's to fill in, as it puts the text in.
        {U"Dear (cursor),\n(clipboard) (Cursor)", U"Dear \uFDD0,\n\uFDD1 (Cursor)"},
    };
    for (const auto& c : cases) EXPECT_EQ(expand_variables(c.text, kMarch5), c.result);
}

TEST(ExpandVariables, TwelveHourClockAroundMidnightAndNoon) {
    struct Case {
        int hour, minute;
        std::u32string time, time_24;
    };
    // Hours 0 and 12 both show as 12, and AM turns to PM at 12:00, not at 13:00.
    const Case cases[] = {
        {0, 30, U"12:30 AM", U"00:30"},  {1, 5, U"01:05 AM", U"01:05"},   {11, 59, U"11:59 AM", U"11:59"},
        {12, 0, U"12:00 PM", U"12:00"},  {12, 59, U"12:59 PM", U"12:59"}, {13, 0, U"01:00 PM", U"13:00"},
        {23, 59, U"11:59 PM", U"23:59"},
    };
    for (const auto& c : cases) {
        Moment m = kMarch5;
        m.hour = c.hour;
        m.minute = c.minute;
        EXPECT_EQ(expand_variables(U"(time)|(time_24)", m), c.time + U"|" + c.time_24);
    }
}

TEST(ExpandVariables, EnglishNamesWhateverTheLocale) {
    // The names must not come from the C library's locale tables.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the de_DE.UTF-8 locale is missing, so this proves nothing: ./scripts/setup --test makes it";
    // The fourth number is the weekday counted from Sunday as 0, so 3 is Wednesday and 0 below is
    // Sunday.
    const Moment new_years_eve{2025, 12, 31, 3, 23, 59};
    EXPECT_EQ(expand_variables(U"(date)|(date_short)|(day)|(month)|(time)", new_years_eve),
              U"December 31, 2025|12/31/2025|Wednesday|December|11:59 PM");
    const Moment sunday{2026, 1, 4, 0, 9, 0};
    EXPECT_EQ(expand_variables(U"(day) (date)", sunday), U"Sunday January 04, 2026");
    // The locale belongs to the whole process, so it is put back for the tests that run after this
    // one.
    std::setlocale(LC_ALL, "C");
}

TEST(ExpandVariables, WithoutAMomentUsesTheLocalClock) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &now);
#else
    localtime_r(&now, &tm);
#endif
    const std::u32string year = expand_variables(U"(year)");
    // A test that starts on New Year's Eve and reads the clock just after midnight may see both years.
    const int y = std::stoi(std::string(year.begin(), year.end()));
    // tm_year counts from 1900: 125 stands for 2025, and 2026 is accepted too.
    EXPECT_TRUE(y == tm.tm_year + 1900 || y == tm.tm_year + 1901) << y;
    const std::u32string time = expand_variables(U"(time_24)");
    // A shorter result stops the test here, before time[2] could read past its end.
    ASSERT_EQ(time.size(), 5u);
    EXPECT_EQ(time[2], U':');
}

}  // namespace
}  // namespace brevix
