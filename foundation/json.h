#pragma once
// Records are ordered JSON: member order kept, absent/null/empty distinct,
// booleans never integers. One strict reader and the few byte-exact writers
// the stored files need.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmora {

using Json = nlohmann::ordered_json;

namespace json {

struct ReadOptions {
  // Largest accepted input, in bytes (counted before decoding).
  std::size_t maximum = 65536;
  // Refuse a member name repeated inside one object ("Duplicate JSON field").
  bool reject_duplicates = true;
  // Nesting deeper than this is refused instead of exhausting anything.
  int max_depth = 256;
  // Accept a leading UTF-8 byte-order mark and UTF-16/32 text recognised by
  // its mark or zero-byte pattern (as RFC 4627 describes).
  bool detect_encoding = true;
};

// Parses any JSON value. Failures are ValueError: "파일 크기가 허용 범위를 넘었습니다."
// for oversize input, "Duplicate JSON field", or the parser's own English message
// (an integer outside the 64-bit range is refused, never read as a float).
Json parse(std::string_view raw, const ReadOptions& options = {});

// Decodes raw bytes to UTF-8 text by the RFC 4627 rules (BOMs, zero-byte
// patterns). A UTF-8 BOM is dropped. Invalid text is a ValueError.
std::string decode_text(std::string_view raw);

// Writers. All produce UTF-8 bytes; floats print as Python's repr (shortest
// round-trip, "1.0", "1e-05", "1e+16"), NaN and Infinity as Python's json does.
// Indented by 2, raw UTF-8, separators "," and ": " (no trailing newline).
std::string dump_indented(const Json& value);
// One line with ", " and ": " between items and raw UTF-8.
std::string dump_compact(const Json& value);
// One line with ", " and ": ", every non-ASCII character escaped as \uXXXX.
std::string dump_ascii(const Json& value);
// Canonical: members sorted by code point, "," and ":" without spaces, raw UTF-8.
std::string dump_canonical(const Json& value);

struct DumpOptions {
  int indent = -1;  // < 0: one line
  std::string item_separator = ", ";
  std::string key_separator = ": ";
  bool ensure_ascii = false;
  bool sort_keys = false;
};
std::string dump(const Json& value, const DumpOptions& options);

// True for a JSON integer: never a boolean, never 1.0.
bool is_integer(const Json& value);
// Numeric equality in the loose sense (1 == 1.0), false for booleans and non-numbers.
bool number_equals(const Json& value, double number);

}  // namespace json
}  // namespace velmora
