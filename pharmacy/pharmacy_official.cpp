/*
 * Turns the collection time in a JSON value into a short date text. A string goes through a strict
 * left-to-right parser into a Stamp; when that carries a UTC offset, the instant is moved to UTC+9
 * and turned back into a calendar date by way of a day count from 1970. A string that does not
 * parse, has no offset or leaves the year range is cut to ten characters instead, as are values
 * that are not strings, so a failed parse is an ordinary path here and not an error.
 */
#include "pharmacy/pharmacy_official.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "foundation/text.h"

namespace velmora::pharmacy_official {
namespace {

struct Stamp {
  int year, month, day;
  std::int64_t seconds;                // of the day
  std::optional<std::int64_t> offset;  // seconds east of UTC
};

class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}
  bool done() const { return i_ == s_.size(); }
  bool peek(char c) const { return i_ < s_.size() && s_[i_] == c; }
  bool take(char c) {
    if (!peek(c)) return false;
    ++i_;
    return true;
  }
  // Exactly n ASCII digits.
  std::optional<int> digits(int n) {
    if (i_ + n > s_.size()) return std::nullopt;
    int v = 0;
    for (int k = 0; k < n; ++k) {
      char c = s_[i_ + k];
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + (c - '0');
    }
    // The position moves on only after all n characters have passed, so a failed read consumes
    // nothing.
    i_ += n;
    return v;
  }
  bool fraction() {
    std::size_t start = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9')
      ++i_;
    return i_ > start;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

bool leap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must be 1 to 12, as it indexes the table; parse checks the month before it calls this.
int month_days(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : days[m - 1];
}

// Days since 1970-01-01 of a civil date, and back (Howard Hinnant's algorithms).
std::int64_t days_from_civil(std::int64_t y, int m, int d) {
  // January and February count as months 10 and 11 of the year before, which puts a leap day at
  // the end of the counted year. 1970-01-01 gives y 1969, era 4, yoe 369, doy 306 and doe 135080,
  // and 4 * 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  std::int64_t yoe = y - era * 400;
  std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(std::int64_t z, std::int64_t& y, int& m, int& d) {
  z += 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t doe = z - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

std::optional<std::int64_t> parse_offset(Reader& r) {
  int sign = r.take('+') ? 1 : r.take('-') ? -1 : 0;
  if (sign == 0) return std::nullopt;
  auto h = r.digits(2);
  if (!h) return std::nullopt;
  bool colon = r.take(':');
  auto m = r.digits(2);
  if (!m || *h > 23 || *m > 59) return std::nullopt;
  std::int64_t value = *h * 3600 + *m * 60;
  // After "+09:00" seconds need another colon; without the first colon, whatever is left must
  // start with two digits of seconds. "+0900" ends here with 32400.
  if ((colon && r.take(':')) || (!colon && !r.done())) {
    auto s = r.digits(2);
    if (!s || *s > 59) return std::nullopt;
    value += *s;
  }
  return sign * value;
}

std::optional<Stamp> parse(std::string_view s) {
  Reader r(s);
  Stamp t{};
  auto y = r.digits(4);
  if (!y) return std::nullopt;
  bool extended = r.take('-');
  auto mo = r.digits(2);
  if (!mo || (extended && !r.take('-'))) return std::nullopt;
  auto d = r.digits(2);
  if (!d || *y < 1 || *mo < 1 || *mo > 12 || *d < 1 || *d > month_days(*y, *mo))
    return std::nullopt;
  t.year = *y, t.month = *mo, t.day = *d;
  // A bare date is valid but has no offset, so collected_date cuts its text instead of shifting
  // it.
  if (r.done()) return t;
  if (!r.take('T') && !r.take(' ')) return std::nullopt;
  auto h = r.digits(2);
  if (!h) return std::nullopt;
  bool colon = r.take(':');
  auto mi = r.digits(2);
  if (!mi) return std::nullopt;
  int sec = 0;
  // With colons, seconds follow a second colon; in the compact form they follow at once unless the
  // text ends or an offset sign comes next.
  if (colon ? r.take(':') : (!r.done() && !r.peek('+') && !r.peek('-'))) {
    auto se = r.digits(2);
    if (!se) return std::nullopt;
    sec = *se;
    // A fraction needs at least one digit and is then dropped, as it cannot change the date.
    if ((r.take('.') || r.take(',')) && !r.fraction()) return std::nullopt;
  }
  if (*h > 23 || *mi > 59 || sec > 59) return std::nullopt;
  t.seconds = *h * 3600 + *mi * 60 + sec;
  if (r.done()) return t;
  t.offset = parse_offset(r);
  if (!t.offset || !r.done()) return std::nullopt;
  return t;
}

// The date in UTC+9, or none when the instant leaves years 1 to 9999.
std::optional<std::string> korean_date(const Stamp& t) {
  // t.offset must be set; collected_date tests it first. 2024-05-01T20:00:00+00:00 is 05:00 the
  // next day in UTC+9, so the result is "2024-05-02".
  std::int64_t local = days_from_civil(t.year, t.month, t.day) * 86400 + t.seconds;
  std::int64_t utc = local - *t.offset;
  std::int64_t kst = utc + 9 * 3600;
  std::int64_t y;
  int m, d;
  // Both instants must stay in range, and UTC+9 comes last because its y, m and d are the ones
  // printed. "0001-01-01T00:00:00+09:00" falls in year 0 in UTC and gives none.
  for (std::int64_t instant : {utc, kst}) {
    // Rounds down below zero too: second -1 belongs to day -1, where plain division would give day
    // 0.
    std::int64_t day = instant >= 0 ? instant / 86400 : (instant - 86399) / 86400;
    civil_from_days(day, y, m, d);
    if (y < 1 || y > 9999) return std::nullopt;
  }
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", int(y), m, d);
  return buffer;
}

std::string text_form(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
  return value.dump();
}

bool falsy(const Json& value) {
  return value.is_null() || (value.is_boolean() && !value.get<bool>()) ||
         (value.is_number() && value.get<double>() == 0) ||
         (value.is_string() && value.get_ref<const std::string&>().empty()) ||
         ((value.is_array() || value.is_object()) && value.empty());
}

}  // namespace

std::string collected_date(const Json& value) {
  if (falsy(value)) return "";
  if (value.is_string()) {
    // The parser knows no "Z", so it becomes a numeric offset in a copy; the fallback below still
    // cuts the unchanged value.
    std::string replaced;
    for (char c : value.get_ref<const std::string&>())
      replaced += c == 'Z' ? "+00:00" : std::string(1, c);
    if (auto stamp = parse(replaced); stamp && stamp->offset)
      if (auto date = korean_date(*stamp)) return *date;
  }
  return text::cut(text_form(value), 10);
}

}  // namespace velmora::pharmacy_official
