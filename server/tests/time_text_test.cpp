/*
 * Checks the date-and-time text format and month addition, which keeps the time of day and clamps
 * a day past the target month's end to that month's last day, including across year ends and leap
 * years.
 */
#include "core/time_text.h"
#include "test_server.h"

#include <gtest/gtest.h>

namespace nimbrel::server {
namespace {

using namespace std::chrono;

// Builds a Seconds value from a calendar day plus an optional time, all in UTC.
Seconds at(year_month_day day, hours h = hours{0}, minutes m = minutes{0}, seconds s = seconds{0}) {
    return Seconds{sys_days{day} + h + m + s};
}

TEST(TimeText, FormatsAsDateAndTime) {
    // Every field is zero-padded to a fixed width.
    EXPECT_EQ(formatLocalDateTime(at(2024y / 3 / 5, hours{7}, minutes{8}, seconds{9})),
              "2024-03-05 07:08:09");
    EXPECT_EQ(formatLocalDateTime(at(1999y / 12 / 31, hours{23}, minutes{59}, seconds{59})),
              "1999-12-31 23:59:59");
}

TEST(TimeText, AddsCalendarMonthsAndClampsToTheMonthEnd) {
    struct Case {
        Seconds start;
        int months;
        Seconds expected;
    };
    // A 31st plus one month lands on the 29th in a leap February and the 28th otherwise; a leap
    // day plus twelve months also falls to the 28th.
    const Case cases[] = {
        {at(2024y / 1 / 15, hours{10}, minutes{20}, seconds{30}), 1,
         at(2024y / 2 / 15, hours{10}, minutes{20}, seconds{30})},
        {at(2024y / 1 / 31), 1, at(2024y / 2 / 29)}, // leap year
        {at(2023y / 1 / 31), 1, at(2023y / 2 / 28)},
        {at(2024y / 11 / 30), 3, at(2025y / 2 / 28)}, // quarter over a year end
        {at(2024y / 2 / 29), 12, at(2025y / 2 / 28)}, // year from a leap day
        {at(2024y / 12 / 31), 1, at(2025y / 1 / 31)},
        {at(2024y / 5 / 31), 12, at(2025y / 5 / 31)},
    };
    for (const Case& c : cases) {
        // Comparing formatted text makes a failure message show readable times together with the
        // start and the month count.
        EXPECT_EQ(formatLocalDateTime(addCalendarMonths(c.start, c.months)), formatLocalDateTime(c.expected))
            << formatLocalDateTime(c.start) << " + " << c.months;
    }
}

} // namespace
} // namespace nimbrel::server
