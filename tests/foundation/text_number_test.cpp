/*
 * Checks how doubles are written as JSON text and how round_half_even rounds them, first with
 * fixed tables and then with random samples. Each sample's text is held against strtod for the
 * value, to_chars for the shortest digits and python_layout for the form. Its rounding is held
 * against reference_round, which works in whole numbers. An overflow is an exception in the tested
 * code and an infinity in the reference, so the sample test turns the one into the other before
 * comparing.
 */
#include <gmp.h>
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <string>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/text_number.h"

namespace velmora {
namespace {

using text::round_half_even;

// Compares bits because == takes 0.0 and -0.0 as equal, and the sign of a zero is part of the
// expected results.
bool same_double(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Independent of the code under test: x = m * 2^e as integers, x * 10^digits
// rounded half to even with GMP, read back by the C library's correctly
// rounded strtod. Infinity stands for an overflow.
double reference_round(double x, int digits) {
  // From 324 places on, rounding moves x by at most half of 1e-324. That is less than half the
  // smallest gap between doubles, about 4.9e-324, so x reads back unchanged.
  if (!std::isfinite(x) || digits > 323) return x;
  // At -309 and below, half a unit is at least 5e308, more than the largest double, so everything
  // rounds to zero. The product keeps the sign of x.
  if (digits < -308) return 0.0 * x;
  struct Numbers {
    Numbers() { mpz_inits(num, den, q, r, power, nullptr); }
    ~Numbers() { mpz_clears(num, den, q, r, power, nullptr); }
    mpz_t num, den, q, r, power;
    // The longest quotient is the largest double at 323 places, 309 + 323 = 632 digits, so there
    // is room for the exponent as well.
    std::string text = std::string(1200, '\0');
  };
  static Numbers n;  // kept between calls: the sample makes many
  int e = 0;
  // f is in [0.5, 1) or zero, and f * 2^53 is a whole number, so |x| is exactly num / den. For
  // 2.5, f is 0.625 and e is 2: num becomes 0.625 * 2^53 and den 2^51.
  const double f = std::frexp(std::fabs(x), &e);
  mpz_set_d(n.num, std::ldexp(f, 53));
  mpz_set_ui(n.den, 1);
  if (e - 53 >= 0)
    mpz_mul_2exp(n.num, n.num, static_cast<mp_bitcnt_t>(e - 53));
  else
    mpz_mul_2exp(n.den, n.den, static_cast<mp_bitcnt_t>(53 - e));
  mpz_ui_pow_ui(n.power, 10, static_cast<unsigned long>(std::abs(digits)));
  // Negative digits scale the denominator instead, which divides by the power and keeps both
  // numbers whole.
  mpz_ptr scaled = digits >= 0 ? n.num : n.den;
  mpz_mul(scaled, scaled, n.power);
  mpz_fdiv_qr(n.q, n.r, n.num, n.den);
  // Twice the remainder against the divisor tells below, at or above half without any fraction.
  // 1250 at -2 gives quotient 12 and an exact tie, and 12 is even, so it stays and gives 1200;
  // 1250.5 lies above the half and gives 1300.
  mpz_mul_2exp(n.r, n.r, 1);
  const int c = mpz_cmp(n.r, n.den);
  if (c > 0 || (c == 0 && mpz_odd_p(n.q))) mpz_add_ui(n.q, n.q, 1);
  mpz_get_str(n.text.data(), 10, n.q);
  char* end = n.text.data() + std::strlen(n.text.data());
  // The exponent undoes the scaling in the text, as in 12e2 for 1200, so strtod does the only
  // rounding to a double.
  std::snprintf(end, 16, "e%d", -digits);
  errno = 0;
  const double rounded = std::strtod(n.text.c_str(), nullptr);
  // strtod may also set ERANGE for results near zero; the comparison with 1.0 picks out the
  // overflow.
  if (errno == ERANGE && rounded >= 1.0) return std::copysign(INFINITY, x);
  // The work was done on |x|, so the sign is put back here, also on a zero: -0.4 at 0 places gives
  // -0.0.
  return std::signbit(x) ? -rounded : rounded;
}

// Significant digits of a number text: no sign, point, exponent or outer zeros.
std::string significant(std::string_view s) {
  char d[40];
  std::size_t n = 0;
  for (char c : s) {
    if (c == 'e' || c == 'E') break;
    // Zeros count only after the first other digit, so 0.00012345 gives 12345. A double needs at
    // most 17 digits to read back, well within the 40 kept.
    if (c >= '0' && c <= '9' && n < sizeof d && (n > 0 || c != '0')) d[n++] = c;
  }
  while (n > 0 && d[n - 1] == '0')
    --n;
  // A zero has lost all its digits by now; "0" makes 0.0 and 0e+00 compare equal.
  return n == 0 ? "0" : std::string(d, n);
}

// The layout of Python's repr: plain for 1e-4 <= |x| < 1e16 (and zero) with
// a fraction that is "0" or ends in a non-zero digit; otherwise d[.ddd]e±XX.
::testing::AssertionResult python_layout(const std::string& s, double x) {
  auto fail = [&] { return ::testing::AssertionFailure() << s << " for " << x; };
  std::string_view v(s);
  if (!v.empty() && v.front() == '-') v.remove_prefix(1);
  const double a = std::fabs(x);
  const std::size_t e = v.find('e');
  if (a == 0 || (a >= 1e-4 && a < 1e16)) {
    const std::size_t dot = v.find('.');
    if (e != std::string_view::npos || dot == std::string_view::npos || dot == 0) return fail();
    std::string_view whole = v.substr(0, dot), fraction = v.substr(dot + 1);
    // Refuses 01.5, a point with nothing after it, and 1.50, but lets 1.0 pass.
    if ((whole.size() > 1 && whole[0] == '0') || fraction.empty() ||
        (fraction.back() == '0' && fraction != "0"))
      return fail();
    return ::testing::AssertionSuccess();
  }
  if (e == std::string_view::npos || v[0] < '1' || v[0] > '9') return fail();
  std::string_view mantissa = v.substr(0, e), power = v.substr(e + 1);
  // One digit alone is a valid mantissa, as in 1e+16. Two characters cannot be, since a point
  // needs a digit after it; longer ones need the point second and no zero at the end.
  if (mantissa.size() == 2 ||
      (mantissa.size() > 2 && (mantissa[1] != '.' || mantissa.back() == '0')))
    return fail();
  // The exponent needs a sign and at least two digits, and a leading zero only to fill up to two:
  // e-05 and e+302 pass, e+5 and e+016 do not.
  if (power.size() < 3 || (power[0] != '+' && power[0] != '-') ||
      (power.size() > 3 && power[1] == '0'))
    return fail();
  if ((power[0] == '-') != (a < 1e-4)) return fail();
  return ::testing::AssertionSuccess();
}

std::string written(double x) {
  return json::dump_compact(Json(x));
}

TEST(TextNumber, FloatsAreWrittenAsPythonDoes) {
  struct Case {
    double x;
    const char* text;
  } cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {123456.0, "123456.0"},
      {1e15, "1000000000000000.0"},
      {123456789012345.6, "123456789012345.6"},
      {9999999999999998.0, "9999999999999998.0"},
      {9007199254740992.0, "9007199254740992.0"},
      {1e16, "1e+16"},
      {1e22, "1e+22"},
      {1e23, "1e+23"},
      {1e62, "1e+62"},
      {1.23e302, "1.23e+302"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {0.0001, "0.0001"},
      {0.00012345, "0.00012345"},
      {9.999e-05, "9.999e-05"},
      {1e-5, "1e-05"},
      {1.5e-5, "1.5e-05"},
      {1e-7, "1e-07"},
      {-1.5e-10, "-1.5e-10"},
      {2.2250738585072014e-308, "2.2250738585072014e-308"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {INFINITY, "Infinity"},
      {-INFINITY, "-Infinity"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(written(c.x), c.text);
  // Parsed numbers are written anew from their value, not from their source text: 1e15 is spelled
  // out and 2.50 loses its last zero.
  EXPECT_EQ(json::dump_indented(Json::parse("[1e15, 2.50]")), "[\n  1000000000000000.0,\n  2.5\n]");
}

TEST(TextNumber, RoundsTheExactValueHalfToEven) {
  struct Case {
    double x;
    int digits;
    double expected;
  } cases[] = {
      {0.5, 0, 0.0},
      {1.5, 0, 2.0},
      {2.5, 0, 2.0},
      {-0.4, 0, -0.0},
      {2.675, 2, 2.67},  // stored just below the half
      {0.125, 2, 0.12},
      {0.375, 2, 0.38},
      {1234.5, -2, 1200.0},
      {1250.5, -2, 1300.0},
      {1250.0, -2, 1200.0},
      {-1250.0, -2, -1200.0},
      {5e15, -16, 0.0},
      {1.5e16, -16, 2e16},
      {123456789012345.6, 0, 123456789012346.0},
      {1000000000000000.5, 0, 1e15},
      {1000000000000001.5, 0, 1000000000000002.0},
      {1e62, 2, 1e62},
      {1e62, -60, 1e62},
      {1.5e300, -300, 2e300},
      {1.7976931348623157e308, 0, 1.7976931348623157e308},
      {1.7976931348623157e308, 2, 1.7976931348623157e308},
      {1.7976931348623157e308, -2, 1.7976931348623157e308},
      {1.7976931348623157e308, -300, 1.79769313e308},
      {5e-324, 323, 0.0},
      {5e-324, 324, 5e-324},
      {5e-324, 400, 5e-324},
      {2.5e-323, 323, 2e-323},
      {123.456, 1000, 123.456},
      {-123.456, -1000, -0.0},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(same_double(round_half_even(c.x, c.digits), c.expected))
        << c.x << " at " << c.digits << " gave " << round_half_even(c.x, c.digits);
  // Rounding to a multiple of 1e293 goes up to 1.797693134862316e308, which no finite double can
  // hold, so it has to throw.
  EXPECT_THROW(round_half_even(1.7976931348623157e308, -293), RuntimeError);
  EXPECT_TRUE(same_double(round_half_even(-0.5), -0.0));
  EXPECT_TRUE(std::isnan(round_half_even(NAN, 2)));
}

// Random bit patterns over the whole range, short decimals and exact binary
// halves (the ties), each written and rounded.
TEST(TextNumber, RandomDoublesFollowTheRules) {
  // The seed is fixed and the standard defines this generator's output, so a failure comes back on
  // the next run. Adding or removing a draw changes the samples after it.
  std::mt19937_64 random(20261217);
  auto below = [&](std::uint64_t n) { return random() % n; };
  int failures = 0;
  for (int i = 0; i < 100000 && failures < 20; ++i) {
    double x = 0;
    switch (i % 4) {
      case 0:
      case 1:
        // Patterns that are infinite or NaN are drawn again.
        do
          x = std::bit_cast<double>(random());
        while (!std::isfinite(x));
        break;
      case 2: {
        // The bit width is drawn first, 1 to 56, so short numbers come up as well as long ones;
        // the exponent runs from -30 to 30.
        std::string literal = std::to_string(below(std::uint64_t{1} << (1 + below(56)))) + "e" +
                              std::to_string(static_cast<int>(below(61)) - 30);
        x = std::strtod(literal.c_str(), nullptr);
        break;
      }
      default:
        // A whole number below 2^40 divided by 2^0 to 2^12 is exact, so real ties come up: 5 / 2
        // is 2.5.
        x = std::ldexp(static_cast<double>(below(std::uint64_t{1} << 40)),
                       -static_cast<int>(below(13)));
    }
    if (below(2)) x = -x;

    const std::string s = written(x);
    char shortest[32];
    auto end =
        std::to_chars(shortest, shortest + sizeof shortest, x, std::chars_format::scientific).ptr;
    const std::string digits = significant(s);
    bool ok = same_double(std::strtod(s.c_str(), nullptr), x) &&
              digits == significant(std::string_view(shortest, end - shortest)) &&
              python_layout(s, x);
    if (ok && digits.size() > 1) {
      // One digit fewer, correctly rounded, must not read back as x.
      char fewer[40];
      // The precision counts digits after the point, so size - 2 prints size - 1 digits: 12345 is
      // tried with four. If that still read back as x, the text was not the shortest.
      std::snprintf(fewer, sizeof fewer, "%.*e", static_cast<int>(digits.size()) - 2, x);
      ok = std::strtod(fewer, nullptr) != x;
    }
    // Every sixteenth sample takes a place from -340 to 340, which reaches both early returns of
    // reference_round; these samples are all random bit patterns, since 16 is a multiple of 4. The
    // others stay within -20 to 20.
    const int place =
        i % 16 == 0 ? static_cast<int>(below(681)) - 340 : static_cast<int>(below(41)) - 20;
    const double expected = reference_round(x, place);
    double rounded = 0;
    try {
      rounded = round_half_even(x, place);
    } catch (const RuntimeError&) {
      // The thrown overflow becomes the signed infinity that reference_round returns for it.
      rounded = std::copysign(INFINITY, x);
    }
    ok = ok && same_double(rounded, expected);
    if (!ok) {
      ++failures;
      // The hexadecimal form shows x exactly, and 17 digits are enough to tell any two doubles
      // apart.
      ADD_FAILURE() << std::hexfloat << x << std::defaultfloat << std::setprecision(17)
                    << " written " << s << "; round at " << place << " " << rounded << " expected "
                    << expected;
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace velmora
