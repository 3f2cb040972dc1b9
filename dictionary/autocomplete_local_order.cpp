// Value order, length and grouping as the database engine defines them.
#include "dictionary/autocomplete_local_order.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace velmora::autocomplete_local {
namespace {

using secure_cipher::Blob;
using secure_cipher::Null;
using secure_cipher::Value;

// Integers and reals share a class, so they are compared by value and not by storage type.
int type_class(const Value& v) {
  if (std::holds_alternative<Null>(v)) return 0;
  if (std::holds_alternative<std::int64_t>(v) || std::holds_alternative<double>(v)) return 1;
  if (std::holds_alternative<std::string>(v)) return 2;
  return 3;
}

// Call only for class 1; std::get throws for any other type.
double as_double(const Value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  return std::get<double>(v);
}

// memcmp compares bytes as unsigned, which keeps UTF-8 in code-point order. When one string is a
// prefix of the other, the shorter sorts first: "ab" before "abc".
int compare_bytes(const std::string& a, const std::string& b) {
  int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The engine's text form of a real ("%!.15g").
std::string real_text(double d) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15g", d);
  std::string out = buffer;
  // A whole number prints without a point, so 3.0 gives "3" and becomes "3.0"; the 'n' leaves
  // "inf" and "nan" alone.
  if (out.find_first_of(".eEn") == std::string::npos) out += ".0";
  return out;
}

}  // namespace

int compare_values(const Value& a, const Value& b) {
  int ca = type_class(a), cb = type_class(b);
  // Different classes settle the order without looking at the contents: the number 9 sorts before
  // the text "1".
  if (ca != cb) return ca < cb ? -1 : 1;
  switch (ca) {
    case 0:
      return 0;
    case 1: {
      const auto* ia = std::get_if<std::int64_t>(&a);
      const auto* ib = std::get_if<std::int64_t>(&b);
      // Two integers are compared as integers, since a double can't tell 2^53 from 2^53 + 1.
      if (ia && ib) return *ia < *ib ? -1 : *ia > *ib ? 1 : 0;
      double da = as_double(a), db = as_double(b);
      return da < db ? -1 : da > db ? 1 : 0;
    }
    case 2:
      return compare_bytes(std::get<std::string>(a), std::get<std::string>(b));
    default:
      return compare_bytes(std::get<Blob>(a).bytes, std::get<Blob>(b).bytes);
  }
}

std::optional<long long> sql_length(const Value& value) {
  if (std::holds_alternative<Null>(value)) return std::nullopt;
  if (const auto* blob = std::get_if<Blob>(&value))
    return static_cast<long long>(blob->bytes.size());
  if (const auto* text = std::get_if<std::string>(&value)) {
    long long count = 0;
    for (char c : *text) {
      if (c == '\0') break;
      // Skips UTF-8 continuation bytes (10xxxxxx), so "가a", four bytes long, counts as 2.
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
  }
  // Only numbers get here, so concat_text always has a value. The sign and point count too: -12
  // and 2.0 both have length 3.
  return static_cast<long long>(concat_text(value)->size());
}

std::optional<std::string> concat_text(const Value& value) {
  if (std::holds_alternative<Null>(value)) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* blob = std::get_if<Blob>(&value)) return blob->bytes;
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return std::to_string(*integer);
  return real_text(std::get<double>(value));
}

}  // namespace velmora::autocomplete_local
