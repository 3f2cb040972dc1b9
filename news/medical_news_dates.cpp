/*
 * Reads and writes ISO 8601 text by hand, one character position at a time. The two parsers and
 * their helpers share a cursor `pos`: digits, fraction and clock_time move it past what they
 * accept, and the parser succeeds only when it ends at the last character, so trailing text is
 * refused. Field values are then checked by calendar_date, week_date or clock_time. Results are
 * chrono time points in UTC or plain days; only local_date depends on the local time zone.
 */
#include "news/medical_news_dates.h"

#include <cstdio>
#include <ctime>

namespace velmora::medical_news {
namespace {

using namespace std::chrono;

// Reads exactly `count` ASCII digits at `pos`.
bool digits(std::string_view s, std::size_t& pos, std::size_t count, int& value) {
  // On failure pos stays where it was, but value may hold part of a number, so callers use it only
  // after true.
  if (pos + count > s.size()) return false;
  value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pos += count;
  return true;
}

bool peek(std::string_view s, std::size_t pos, char c) {
  return pos < s.size() && s[pos] == c;
}

// A year has week 53 when it starts on a Thursday, or on a Wednesday in a
// leap year.
bool long_year(int y) {
  // 2015 began on a Thursday and 2020, a leap year, on a Wednesday: both have a week 53.
  weekday first{sys_days{year{y} / January / 1}};
  return first == Thursday || (first == Wednesday && year{y}.is_leap());
}

std::optional<sys_days> week_date(int y, int week, int day) {
  if (week < 1 || week > 53 || (week == 53 && !long_year(y)) || day < 1 || day > 7)
    return std::nullopt;
  // January 4 lies in ISO week 1 of every year, so the Monday on or before it starts that week.
  // For 2025 it is a Saturday (6), and going back 5 days gives 2024-12-30 as 2025-W01-1.
  sys_days january_4{year{y} / January / 4};
  sys_days monday = january_4 - days{weekday{january_4}.iso_encoding() - 1};
  sys_days result = monday + days{(week - 1) * 7 + (day - 1)};
  // A week may reach into the neighbouring year: 9999-W52-6 would be January 1, 10000, which the
  // four-digit format cannot carry.
  int result_year = static_cast<int>(year_month_day{result}.year());
  if (result_year < 1 || result_year > 9999) return std::nullopt;
  return result;
}

std::optional<sys_days> calendar_date(int y, int m, int d) {
  year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
  // chrono accepts year 0, hence the separate test; ok() refuses days such as 2025-02-29.
  if (y < 1 || !ymd.ok()) return std::nullopt;
  return sys_days{ymd};
}

// A fraction of seconds after "." or ",": one or more digits, kept to
// microseconds.
bool fraction(std::string_view s, std::size_t& pos, microseconds& value) {
  value = microseconds{0};
  // A missing fraction is a success with the value zero; only a separator without digits fails.
  if (!peek(s, pos, '.') && !peek(s, pos, ',')) return true;
  ++pos;
  std::size_t start = pos;
  long long micro = 0;
  // Digits after the sixth are consumed but dropped, so ".1234567" gives 123456 microseconds
  // without overflowing.
  for (; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos)
    if (pos - start < 6) micro = micro * 10 + (s[pos] - '0');
  if (pos == start) return false;
  // Pads short fractions to microseconds: ".5" becomes 500000.
  for (std::size_t n = pos - start; n < 6; ++n)
    micro *= 10;
  value = microseconds{micro};
  return true;
}

// HH[:MM[:SS[.f]]] or HHMM[SS[.f]]; what follows the hour decides the form.
bool clock_time(std::string_view s, std::size_t& pos, microseconds& value) {
  int h = 0, m = 0, sec = 0;
  microseconds frac{0};
  if (!digits(s, pos, 2, h)) return false;
  bool extended = peek(s, pos, ':');
  if (extended) ++pos;
  if (extended || (pos < s.size() && s[pos] >= '0' && s[pos] <= '9')) {
    if (!digits(s, pos, 2, m)) return false;
    // The seconds must follow in the same form as the minutes. For "12:3045" reading stops after
    // "12:30", and the caller then refuses the leftover "45".
    bool more = extended ? peek(s, pos, ':') : (pos < s.size() && s[pos] >= '0' && s[pos] <= '9');
    if (more) {
      if (extended) ++pos;
      if (!digits(s, pos, 2, sec) || !fraction(s, pos, frac)) return false;
    }
  }
  // Refuses 24:00 and a leap second written as 60. The same limits apply when an offset is read.
  if (h > 23 || m > 59 || sec > 59) return false;
  value = hours{h} + minutes{m} + seconds{sec} + frac;
  return true;
}

}  // namespace

std::optional<sys_days> iso_date(std::string_view s) {
  std::size_t pos = 0;
  int y = 0, a = 0, b = 0;
  if (s.size() != 7 && s.size() != 8 && s.size() != 10) return std::nullopt;
  if (!digits(s, pos, 4, y)) return std::nullopt;
  bool dash = peek(s, pos, '-');
  if (dash) ++pos;
  if (peek(s, pos, 'W')) {
    ++pos;
    if (!digits(s, pos, 2, a)) return std::nullopt;
    // A week without a day means its Monday.
    b = 1;
    if (pos < s.size()) {
      // Both separators must be present or both absent, so "2025W10-" fails here.
      if (peek(s, pos, '-') != dash) return std::nullopt;
      if (dash) ++pos;
      if (!digits(s, pos, 1, b)) return std::nullopt;
    }
    if (pos != s.size()) return std::nullopt;
    return week_date(y, a, b);
  }
  if (!digits(s, pos, 2, a)) return std::nullopt;
  if (peek(s, pos, '-') != dash) return std::nullopt;
  if (dash) ++pos;
  if (!digits(s, pos, 2, b) || pos != s.size()) return std::nullopt;
  return calendar_date(y, a, b);
}

std::optional<Microseconds> iso_datetime(std::string_view s) {
  std::size_t pos = 0;
  int y = 0, m = 0, d = 0;
  if (!digits(s, pos, 4, y)) return std::nullopt;
  bool dash = peek(s, pos, '-');
  if (dash) ++pos;
  if (!digits(s, pos, 2, m)) return std::nullopt;
  if (peek(s, pos, '-') != dash) return std::nullopt;
  if (dash) ++pos;
  if (!digits(s, pos, 2, d)) return std::nullopt;
  auto date = calendar_date(y, m, d);
  if (!date || !(peek(s, pos, 'T') || peek(s, pos, ' '))) return std::nullopt;
  ++pos;
  microseconds time{0}, offset{0};
  if (!clock_time(s, pos, time)) return std::nullopt;
  if (peek(s, pos, 'Z')) {
    ++pos;
  } else if (peek(s, pos, '+') || peek(s, pos, '-')) {
    bool negative = s[pos++] == '-';
    if (!clock_time(s, pos, offset)) return std::nullopt;
    if (negative) offset = -offset;
  } else {
    return std::nullopt;  // a time without an offset names no instant
  }
  if (pos != s.size()) return std::nullopt;
  // The offset is how far local time runs ahead of UTC, so it is subtracted: 09:00+09:00 is 00:00
  // UTC, and 20:00-05:00 is 01:00 UTC on the next day.
  return Microseconds{*date} + time - offset;
}

std::string format_date(sys_days day) {
  year_month_day ymd{day};
  char out[16];
  std::snprintf(out, sizeof out, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return out;
}

std::string format_utc(Microseconds instant) {
  // floor rounds towards the past, so the time of day stays non-negative before 1970 too: one
  // microsecond before the epoch is 1969-12-31 at 23:59:59.999999.
  sys_days day = floor<days>(instant);
  hh_mm_ss<microseconds> time{instant - day};
  char clock[32];
  std::snprintf(clock, sizeof clock, "T%02d:%02d:%02d", static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
  std::string out = format_date(day) + clock;
  if (long long micro = time.subseconds().count(); micro != 0) {
    std::snprintf(clock, sizeof clock, ".%06lld", micro);
    out += clock;
  }
  return out + "+00:00";
}

sys_days local_date(Clock::time_point instant) {
  std::time_t t = Clock::to_time_t(instant);
  std::tm local{};
  ::localtime_r(&t, &local);
  // tm counts years from 1900 and months from 0.
  return sys_days{year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                  day{static_cast<unsigned>(local.tm_mday)}};
}

}  // namespace velmora::medical_news
