#pragma once
// Number text as Python gives it: exact rounding and the shortest float form
// the stored JSON files hold. Every writer of numbers uses these.
#include <string>

namespace velmora::text {

// Python's round(x): nearest integer, halves to even.
double round_half_even(double x);
// Python's round(x, digits) for floats, exact for every double: the exact
// binary value is rounded half to even at 10^-digits (digits may be negative).
// RuntimeError "rounded value too large to represent" when the result overflows.
double round_half_even(double x, int digits);

// Python's repr(float): the shortest text that reads back as x; plain notation
// for 1e-4 <= |x| < 1e16 (".0" when integral), else "1e+16", "1.5e-05".
// Non-finite values give "nan", "inf" and "-inf".
std::string float_repr(double x);

}  // namespace velmora::text
