/*
 * Accepts one fixed layout of 16 characters and rejects everything else, then lets chrono judge
 * the date and supply the weekday.
 */
#include "cli/clock_time.h"

#include <charconv>
#include <chrono>

namespace {

// `width` digits at `at`, the number they make.
bool digits(std::string_view text, size_t at, size_t width, int& value) {
    if (at + width > text.size()) return false;
    // Checked by hand because from_chars would take a minus sign or stop early at a stray
    // character.
    for (size_t i = at; i < at + width; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    std::from_chars(text.data() + at, text.data() + at + width, value);
    return true;
}

}  // namespace

std::optional<std::tm> parseClockTime(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    if (text.size() != 16 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        !digits(text, 0, 4, year) || !digits(text, 5, 2, month) || !digits(text, 8, 2, day) ||
        !digits(text, 11, 2, hour) || !digits(text, 14, 2, minute))
        return std::nullopt;
    std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(unsigned(month)),
                                     std::chrono::day(unsigned(day))};
    // ok() knows month lengths and leap years, so 2023-02-29 is refused here, before sys_days
    // below needs a valid date.
    if (!date.ok() || hour > 23 || minute > 59) return std::nullopt;
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_wday = int(std::chrono::weekday(std::chrono::sys_days(date)).c_encoding());
    return t;
}
