/*
 * Works in local calendar terms: localParts breaks a time into local fields with localtime_r,
 * formatLocalDateTime prints them, and addCalendarMonths shifts the month, clamps the day and
 * rebuilds the time with mktime.
 */
#include "core/time_text.h"

#include <algorithm>
#include <array>
#include <ctime>

namespace nimbrel::server {

namespace {

std::tm localParts(Seconds time) {
    const std::time_t raw = static_cast<std::time_t>(time.time_since_epoch().count());
    std::tm parts{};
    localtime_r(&raw, &parts);
    return parts;
}

} // namespace

std::string formatLocalDateTime(Seconds time) {
    const std::tm parts = localParts(time);
    std::array<char, 32> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &parts);
    return std::string(text.data(), length);
}

Seconds addCalendarMonths(Seconds time, int months) {
    std::tm parts = localParts(time);
    // One month index lets the year carry: 31 January 2024 plus 1 gives 124 * 12 + 0 + 1 = 1489,
    // that is year 124 (2024), month 1 (February), and day 31 is clamped to 29.
    const int monthIndex = parts.tm_year * 12 + parts.tm_mon + months;
    const std::chrono::year_month_day_last lastDay{
        std::chrono::year{monthIndex / 12 + 1900},
        std::chrono::month_day_last{std::chrono::month{static_cast<unsigned>(monthIndex % 12 + 1)}}};
    parts.tm_year = monthIndex / 12;
    parts.tm_mon = monthIndex % 12;
    parts.tm_mday = std::min(parts.tm_mday, static_cast<int>(static_cast<unsigned>(lastDay.day())));
    // -1 lets mktime choose daylight saving for the target date, so the wall-clock time is kept.
    parts.tm_isdst = -1;
    return Seconds{std::chrono::seconds{std::mktime(&parts)}};
}

} // namespace nimbrel::server
