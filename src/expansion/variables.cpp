#include "expansion/variables.h"

#include <array>
#include <ctime>
#include <utility>

#include "abbreviation/service.h"

namespace brevix {

namespace {

constexpr std::array<std::u32string_view, 12> kMonths = {U"January",   U"February", U"March",    U"April",
                                                         U"May",       U"June",     U"July",     U"August",
                                                         U"September", U"October",  U"November", U"December"};
constexpr std::array<std::u32string_view, 7> kWeekdays = {U"Sunday",   U"Monday", U"Tuesday", U"Wednesday",
                                                          U"Thursday", U"Friday", U"Saturday"};

// Filled in place: GCC 12 at -O3 warns falsely (-Wrestrict) about joining two short strings here.
std::u32string digits(int n, std::size_t count) {
    std::u32string out(count, U'0');
    for (std::size_t i = count; i-- > 0; n /= 10) out[i] = static_cast<char32_t>(U'0' + n % 10);
    return out;
}

std::u32string two_digits(int n) {
    return digits(n, 2);
}

std::u32string four_digits(int n) {
    return digits(n, 4);
}

std::u32string month_name(const Moment& m) {
    return std::u32string(kMonths[static_cast<std::size_t>((m.month + 11) % 12)]);
}

// In replacement order; no value holds a parenthesis, so one left-to-right pass over the text gives
// the same result as replacing the variables one after another.
std::array<std::pair<std::u32string_view, std::u32string>, 9> values_at(const Moment& m) {
    const int hour12 = m.hour % 12 == 0 ? 12 : m.hour % 12;
    return {{
        {U"(date)", month_name(m) + U" " + two_digits(m.day) + U", " + four_digits(m.year)},
        {U"(date_short)", two_digits(m.month) + U"/" + two_digits(m.day) + U"/" + four_digits(m.year)},
        {U"(time)", two_digits(hour12) + U":" + two_digits(m.minute) + (m.hour < 12 ? U" AM" : U" PM")},
        {U"(time_24)", two_digits(m.hour) + U":" + two_digits(m.minute)},
        {U"(day)", std::u32string(kWeekdays[static_cast<std::size_t>(((m.weekday % 7) + 7) % 7)])},
        {U"(month)", month_name(m)},
        {U"(year)", four_digits(m.year)},
        // Marks the backend resolves as it puts the text in: the caret's place, the clipboard's text
        // at that moment.
        {U"(cursor)", std::u32string(1, kCaretMark)},
        {U"(clipboard)", std::u32string(1, kClipboardMark)},
    }};
}

}  // namespace

Moment local_moment_now() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &now);
#else
    localtime_r(&now, &tm);
#endif
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday, tm.tm_hour, tm.tm_min};
}

std::u32string expand_variables(std::u32string_view text) {
    return expand_variables(text, local_moment_now());
}

std::u32string expand_variables(std::u32string_view text, const Moment& moment) {
    if (text.find(U'(') == std::u32string_view::npos) return std::u32string(text);
    const auto values = values_at(moment);
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == U'(') {
            for (const auto& [name, value] : values) {
                if (text.substr(i, name.size()) == name) {
                    out += value;
                    i += name.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out.push_back(text[i++]);
    }
    return out;
}

}  // namespace brevix
