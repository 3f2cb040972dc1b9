#pragma once
// The ISO 8601 dates and times the news module reads and writes.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::medical_news {

using Clock = std::chrono::system_clock;
using Microseconds = std::chrono::sys_time<std::chrono::microseconds>;

// A date in one of the forms YYYY-MM-DD, YYYYMMDD, YYYY-Www, YYYYWww,
// YYYY-Www-D or YYYYWwwD that names a real day of the years 1 to 9999; none
// otherwise.
std::optional<std::chrono::sys_days> iso_date(std::string_view text);

// A date (YYYY-MM-DD or YYYYMMDD), "T" or a space, a time (HH[:MM[:SS[.f]]]
// or HHMM[SS[.f]]) and a UTC offset ("Z", ±HH:MM[:SS[.f]] or ±HHMM), as the
// instant it names; none otherwise, and for a time without an offset.
std::optional<Microseconds> iso_datetime(std::string_view text);

// YYYY-MM-DD.
std::string format_date(std::chrono::sys_days day);
// "2025-03-07T00:05:12.345678+00:00"; without the fraction when it is zero.
std::string format_utc(Microseconds instant);

// The calendar date of an instant in the local time zone.
std::chrono::sys_days local_date(Clock::time_point instant);

}  // namespace velmora::medical_news
