#pragma once
// The time the clock command sets, when it is given on the command line.
#include <ctime>
#include <optional>
#include <string_view>

// "YYYY-MM-DD HH:MM", a date of the calendar and a time of the day; the broken-down time with its
// day of the week (tm_wday 0 Sunday), or nothing.
std::optional<std::tm> parseClockTime(std::string_view text);
