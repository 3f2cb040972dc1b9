/*
 * Converts between UTF-8, code points, UTF-16 and UTF-32. All UTF-8 decoding goes through next(),
 * which reports an ill-formed sequence and leaves the index where decoding can resume; to_u32()
 * turns that into U+FFFD, while valid_utf8() stops at it. The UTF-16 and UTF-32 readers assemble
 * units by byte order, refuse bad input instead of replacing it, and share from_code_point() for
 * output.
 */
#include "foundation/utf8.h"

#include <cstdint>

namespace velmora::text {
namespace {

bool continuation(std::uint8_t b) {
  return (b & 0xC0) == 0x80;
}

// The next code point at i, advancing i; -1 for an ill-formed sequence, after
// skipping its maximal subpart (at least one byte).
long next(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(s[at]); };
  // The caller must ensure that i is below s.size(); there is no check before this read.
  const std::uint8_t lead = byte(i++);
  if (lead < 0x80) return lead;
  int more;
  long c;
  std::uint8_t low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2;
    c = lead & 0x0F;
    // Narrowing the second byte rejects overlong forms: E0 A0 80 is U+0800, the smallest code
    // point that needs three bytes.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3;
    c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    // Stray continuation bytes, C0, C1 and anything above F4 end here, with just the one byte
    // skipped.
    return -1;
  }
  for (int k = 0; k < more; ++k) {
    if (i >= s.size()) return -1;
    const std::uint8_t b = byte(i);
    // The offending byte is not consumed, so it starts the next sequence: E2 82 41 gives one
    // U+FFFD and then "A".
    if (k == 0 ? (b < low || b > high) : !continuation(b)) return -1;
    c = (c << 6) | (b & 0x3F);
    ++i;
  }
  return c;
}

std::uint32_t unit(std::string_view raw, std::size_t at, std::size_t size, ByteOrder order) {
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < size; ++k) {
    const auto b =
        static_cast<std::uint8_t>(raw[at + (order == ByteOrder::big ? k : size - 1 - k)]);
    value = (value << 8) | b;
  }
  return value;
}

}  // namespace

std::u32string to_u32(std::string_view s) {
  std::u32string out;
  // Each code point takes at least one byte, so this is room enough.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    long c = next(s, i);
    out += c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
  }
  return out;
}

std::string from_code_point(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string from_u32(std::u32string_view s) {
  std::string out;
  out.reserve(s.size() * 3);
  for (char32_t c : s)
    out += from_code_point(c);
  return out;
}

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();)
    if (next(s, i) < 0) return false;
  return true;
}

std::string well_formed(std::string_view s) {
  return valid_utf8(s) ? std::string(s) : from_u32(to_u32(s));
}

bool utf16_to_utf8(std::string_view raw, ByteOrder order, std::string& out) {
  if (raw.size() % 2 != 0) return false;
  // On a later failure out keeps what was converted so far, so callers must use it only after
  // true. It is cleared before raw is read, so raw must not view into it.
  out.clear();
  for (std::size_t i = 0; i < raw.size(); i += 2) {
    std::uint32_t c = unit(raw, i, 2, order);
    // A low surrogate is valid only behind a high one, and those are consumed together below.
    if (c >= 0xDC00 && c <= 0xDFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 2 >= raw.size()) return false;
      const std::uint32_t low = unit(raw, i + 2, 2, order);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    out += from_code_point(c);
  }
  return true;
}

bool utf32_to_utf8(std::string_view raw, ByteOrder order, std::string& out) {
  if (raw.size() % 4 != 0) return false;
  out.clear();
  for (std::size_t i = 0; i < raw.size(); i += 4) {
    const std::uint32_t c = unit(raw, i, 4, order);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    out += from_code_point(c);
  }
  return true;
}

}  // namespace velmora::text
