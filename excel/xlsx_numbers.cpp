// Number texts of package cells. Only ASCII digits count: what the spreadsheet
// writes, never a locale's or another script's digits.
#include <charconv>
#include <limits>

#include "excel/xlsx_sheet.h"

namespace velmora::excel_terms {
namespace {

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool ascii_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && ascii_space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && ascii_space(text.back()))
    text.remove_suffix(1);
  return text;
}

bool digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

// Reads an optional sign and digits, so " -42 " gives -42 while "4.0" and a lone sign are refused.
// On refusal out is left as it was.
bool parse_whole(std::string_view text, long long& out) {
  text = trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  long long value = 0;
  constexpr long long kMax = std::numeric_limits<long long>::max();
  for (char c : text) {
    if (!digit(c)) return false;
    // Tests before multiplying, so the sum cannot overflow; a number that is too large sticks at
    // kMax, and a negative one at -kMax.
    value = value > (kMax - (c - '0')) / 10 ? kMax : value * 10 + (c - '0');
  }
  out = negative ? -value : value;
  return true;
}

// The shape is checked by hand first because from_chars would also accept words such as "inf" and
// "nan".
bool parse_decimal(std::string_view text, double& out) {
  text = trim(text);
  // sign? digits* (. digits*)? with at least one digit, then (e sign? digits+)?
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa_digits = 0;
  while (i < text.size() && digit(text[i]))
    ++i, ++mantissa_digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && digit(text[i]))
      ++i, ++mantissa_digits;
  }
  if (mantissa_digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < text.size() && digit(text[i]))
      ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  if (i != text.size()) return false;
  std::string_view body = text;
  // from_chars takes no leading plus, so "+1.5" is passed on as "1.5".
  if (body.front() == '+') body.remove_prefix(1);
  auto result = std::from_chars(body.data(), body.data() + body.size(), out);
  if (result.ec == std::errc::result_out_of_range) {
    // Overflow reads as infinity, underflow as zero, as a float conversion does.
    bool negative = body.front() == '-';
    std::size_t e = body.find_first_of("eE");
    // from_chars gives the same error for too large and too small. With an exponent its sign
    // decides: 1e999 becomes infinity, 1e-999 zero. Without one, a whole part made only of zeros
    // means zero.
    bool tiny = e != std::string_view::npos
                    ? body[e + 1] == '-'
                    : body.substr(negative, body.find('.') - negative).find_first_not_of('0') ==
                          std::string_view::npos;
    out = tiny ? (negative ? -0.0 : 0.0)
               : (negative ? -std::numeric_limits<double>::infinity()
                           : std::numeric_limits<double>::infinity());
    return true;
  }
  return result.ec == std::errc() && result.ptr == body.data() + body.size();
}

}  // namespace velmora::excel_terms
