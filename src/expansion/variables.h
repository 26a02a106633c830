#pragma once
#include <string>
#include <string_view>

namespace brevix {

// A local wall-clock moment, to the minute.
struct Moment {
    int year = 1970;
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int weekday = 4;  // 0 = Sunday .. 6 = Saturday
    int hour = 0;     // 0..23
    int minute = 0;
};

Moment local_moment_now();

// `text` with "(date)", "(date_short)", "(time)", "(time_24)", "(day)", "(month)" and "(year)" filled in
// from one reading of the clock. Names are English whatever the user's locale. "(cursor)" and
// "(clipboard)" become the service's caret and clipboard marks, which the backend resolves.
std::u32string expand_variables(std::u32string_view text);
std::u32string expand_variables(std::u32string_view text, const Moment& moment);

}  // namespace brevix
