#pragma once

#include "core/clock.h"

#include <string>

namespace nimbrel::server {

// "YYYY-MM-DD HH:MM:SS" in the server's local time zone.
[[nodiscard]] std::string formatLocalDateTime(Seconds time);

// The same local wall-clock time the given number of calendar months later; a day that the
// target month lacks becomes its last day (31 January + 1 month = 28 or 29 February).
[[nodiscard]] Seconds addCalendarMonths(Seconds time, int months);

} // namespace nimbrel::server
