#include "foundation/text_number.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "foundation/errors.h"

namespace velmora::text {
namespace {

// Beyond these, rounding gives x itself or a zero (Python's bounds: 0.30103
// is an upper bound of log10(2)).
constexpr int kMaxDigits = static_cast<int>((53 + 1021) * 0.30103);
constexpr int kMinDigits = -static_cast<int>((1024 + 1) * 0.30103);

// Room for the exact decimal expansion of any double (at most 309 integer and
// 1074 fraction digits), a carry digit and an exponent.
constexpr std::size_t kExactRoom = 309 + 1 + 1074 + 1 + 16;

}  // namespace

double round_half_even(double x) {
  if (!std::isfinite(x)) return x;
  return std::nearbyint(x);  // the default rounding mode is to-nearest, ties to even
}

double round_half_even(double x, int digits) {
  if (!std::isfinite(x) || digits > kMaxDigits) return x;
  if (digits < kMinDigits) return 0.0 * x;
  // The exact value in decimal: enough fraction digits that nothing is rounded.
  int binary_exponent = 0;
  std::frexp(x, &binary_exponent);
  const int fraction = std::clamp(53 - binary_exponent, 0, 1074);
  char buf[kExactRoom];
  char* const first = buf + 1;  // buf[0] takes a carry
  char* end =
      std::to_chars(first, buf + sizeof buf, std::fabs(x), std::chars_format::fixed, fraction).ptr;
  char* const dot = std::find(first, end, '.');
  const long point = dot - first;
  if (dot != end) end = std::copy(dot + 1, end, dot);
  // Keep the digits down to 10^-digits; the first dropped digit and whether
  // any later one is non-zero decide, a tie going to the even neighbour.
  const long keep = point + digits;
  if (keep >= end - first) return x;  // already exact at that place
  char* begin = first;
  char* cut = first + std::max(keep, 0L);
  if (keep >= 0) {
    const bool rest = std::find_if(cut + 1, end, [](char c) { return c != '0'; }) != end;
    const bool odd = cut > first && (cut[-1] - '0') % 2 == 1;
    if (*cut > '5' || (*cut == '5' && (rest || odd))) {
      char* p = cut;
      while (p > first && p[-1] == '9')
        *--p = '0';
      if (p == first)
        *--begin = '1';
      else
        ++p[-1];
    }
  }
  if (cut == begin) *cut++ = '0';
  *cut++ = 'e';
  cut = std::to_chars(cut, buf + sizeof buf, -digits).ptr;
  *cut = '\0';
  errno = 0;
  const double rounded = std::strtod(begin, nullptr);
  if (errno == ERANGE && rounded >= 1.0) throw RuntimeError("rounded value too large to represent");
  return std::signbit(x) ? -rounded : rounded;
}

std::string float_repr(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  // Shortest round-trip digits as [-]d[.ddd]e<exponent>, laid out as Python does.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  if (ec != std::errc()) throw RuntimeError("number text does not fit");
  const std::string_view text(buf, static_cast<std::size_t>(end - buf));
  const bool negative = text.front() == '-';
  const std::size_t e = text.find('e');
  std::string_view first = text.substr(negative, 1);
  std::string_view rest = e > negative + 2u ? text.substr(negative + 2u, e - negative - 2u) : "";
  int exponent = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), end, exponent);

  std::string out;
  out.reserve(32);
  if (negative) out += '-';
  if (exponent >= -4 && exponent < 16) {
    if (exponent < 0) {
      out.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0');
      return out.append(first).append(rest);
    }
    const auto after = static_cast<std::size_t>(exponent);  // integer digits after the first
    out.append(first).append(rest.substr(0, after));
    if (rest.size() <= after) return out.append(after - rest.size(), '0').append(".0");
    return out.append(".").append(rest.substr(after));
  }
  out.append(first);
  if (!rest.empty()) out.append(".").append(rest);
  out.append(exponent < 0 ? "e-" : "e+");
  if (std::abs(exponent) < 10) out += '0';
  return out.append(std::to_string(std::abs(exponent)));
}

}  // namespace velmora::text
