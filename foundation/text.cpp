/*
 * Provides Unicode text operations on UTF-8 strings, counting in code points rather than bytes.
 * Scanning functions decode through one forward iterator, which hands each code point and its byte
 * range to a callback. Case mapping and normalisation go to UTF-16 for ICU and back. Since the
 * iterator replaces malformed input with U+FFFD, the converted results carry that character, while
 * slices, strips and splits copy the original bytes.
 */
#include "foundation/text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include "foundation/errors.h"

namespace velmora::text {
namespace {

// Iterates code points; an invalid byte yields U+FFFD and counts as one.
template <typename F>
void each(std::string_view s, F&& f) {
  int32_t i = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int32_t>(s.size());
  while (i < n) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0) c = 0xFFFD;
    if (!f(static_cast<char32_t>(c), static_cast<std::size_t>(start), static_cast<std::size_t>(i)))
      return;
  }
}

std::u16string to_u16(std::string_view s) {
  std::u16string out;
  // UTF-16 never needs more units than UTF-8 has bytes, so this reserve is enough.
  out.reserve(s.size());
  each(s, [&](char32_t c, std::size_t, std::size_t) {
    // Code points above the basic plane become a surrogate pair: U+1F600 less 0x10000 is 0xF600,
    // whose upper bits give 0xD83D and lower ten bits 0xDE00.
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    return true;
  });
  return out;
}

std::string from_u16(const std::u16string& s) {
  std::string out;
  // One unit needs at most three UTF-8 bytes, and a surrogate pair needs four for its two units.
  out.reserve(s.size() * 3);
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // A high surrogate is joined only with a low one directly after it; the extra ++i then skips
    // the second half. An unpaired surrogate goes on as a single value.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    out += from_code_point(c);
  }
  return out;
}

using CaseFn = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

std::string map_case(std::string_view s, CaseFn fn) {
  std::u16string in = to_u16(s);
  // Case mapping can lengthen text: "ß" becomes "SS" in upper case. The added 4 also gives empty
  // input a real buffer.
  std::u16string out(in.size() * 3 + 4, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  // The empty locale name selects ICU's root rules, so results do not vary with the machine's
  // language, as in Turkish i.
  int32_t n =
      fn(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
         reinterpret_cast<const UChar*>(in.data()), static_cast<int32_t>(in.size()), "", &status);
  // On overflow ICU returns the length it needs, so the second call gets exactly that much. The
  // missing terminator is only a warning, which U_FAILURE does not count.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<std::size_t>(n), u'\0');
    status = U_ZERO_ERROR;
    n = fn(reinterpret_cast<UChar*>(out.data()), n, reinterpret_cast<const UChar*>(in.data()),
           static_cast<int32_t>(in.size()), "", &status);
  }
  if (U_FAILURE(status)) throw RuntimeError(u_errorName(status));
  out.resize(static_cast<std::size_t>(n));
  return from_u16(out);
}

// Folding takes options instead of a locale; dropping the locale here gives it the CaseFn
// signature that map_case expects.
int32_t fold_adapter(UChar* dest, int32_t cap, const UChar* src, int32_t len, const char*,
                     UErrorCode* status) {
  return u_strFoldCase(dest, cap, src, len, U_FOLD_CASE_DEFAULT, status);
}

std::string normalize(std::string_view s, const icu::Normalizer2* (*instance)(UErrorCode&)) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU owns this shared instance, so it must not be deleted.
  const icu::Normalizer2* n = instance(status);
  if (U_FAILURE(status)) throw RuntimeError(u_errorName(status));
  std::u16string in = to_u16(s);
  // This constructor refers to the text in place without copying, so in must outlive src; false
  // says the text need not be NUL-terminated.
  icu::UnicodeString src(false, reinterpret_cast<const UChar*>(in.data()),
                         static_cast<int32_t>(in.size()));
  icu::UnicodeString dest = n->normalize(src, status);
  if (U_FAILURE(status)) throw RuntimeError(u_errorName(status));
  std::u16string out(reinterpret_cast<const char16_t*>(dest.getBuffer()),
                     static_cast<std::size_t>(dest.length()));
  return from_u16(out);
}

// Narrower than is_space: a tab or 0x1F is white space but does not end a line.
bool is_line_break(char32_t c) {
  switch (c) {
    case '\n':
    case '\r':
    case 0x0B:
    case 0x0C:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x85:
    case 0x2028:
    case 0x2029:
      return true;
    default:
      return false;
  }
}

template <typename Pred>
bool all_of(std::string_view s, Pred pred) {
  // Empty text fails every all_ test, as in Python's isspace and isdigit.
  if (s.empty()) return false;
  bool ok = true;
  // The assignment both records the result and stops the scan at the first code point that fails.
  each(s, [&](char32_t c, std::size_t, std::size_t) { return ok = pred(c); });
  return ok;
}

}  // namespace

std::size_t length(std::string_view s) {
  std::size_t n = 0;
  each(s, [&](char32_t, std::size_t, std::size_t) { return ++n, true; });
  return n;
}

std::string slice(std::string_view s, std::size_t start, std::size_t count) {
  // Both ends start at the end of the text, so a start past the end gives an empty result and a
  // count past the end takes the rest. For "가나다" with start 1 and count 1, from becomes 3 and to
  // becomes 6, which yields "나".
  std::size_t index = 0, from = s.size(), to = s.size();
  each(s, [&](char32_t, std::size_t begin, std::size_t) {
    if (index == start) from = begin;
    if (count != std::string::npos && index == start + count) {
      to = begin;
      return false;
    }
    ++index;
    return true;
  });
  if (from >= to) return {};
  return std::string(s.substr(from, to - from));
}

std::string cut(std::string_view s, std::size_t n) {
  return slice(s, 0, n);
}

bool is_space(char32_t c) {
  auto cp = static_cast<UChar32>(c);
  // The category test catches spaces such as U+00A0, whose direction class is not white space; the
  // direction test catches controls such as tab and newline. U+200B passes neither.
  if (u_charType(cp) == U_SPACE_SEPARATOR) return true;
  UCharDirection d = u_charDirection(cp);
  return d == U_WHITE_SPACE_NEUTRAL || d == U_BLOCK_SEPARATOR || d == U_SEGMENT_SEPARATOR;
}

bool is_alpha(char32_t c) {
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
      return true;
    default:
      return false;
  }
}

// The three number tests widen in steps: "5" passes all of them, "²" is a digit but not decimal,
// and "½" is only numeric.
bool is_decimal(char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) == U_NT_DECIMAL;
}
bool is_digit(char32_t c) {
  int t = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE);
  return t == U_NT_DECIMAL || t == U_NT_DIGIT;
}
bool is_numeric(char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}
// Letter numbers such as "Ⅷ" are not alphabetic here but still count, through is_numeric.
bool is_alnum(char32_t c) {
  return is_alpha(c) || is_numeric(c);
}
bool is_word(char32_t c) {
  return c == U'_' || is_alnum(c);
}
bool is_cased(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASED);
}

bool all_space(std::string_view s) {
  return all_of(s, is_space);
}
bool all_alpha(std::string_view s) {
  return all_of(s, is_alpha);
}
bool all_digit(std::string_view s) {
  return all_of(s, is_digit);
}
bool all_decimal(std::string_view s) {
  return all_of(s, is_decimal);
}

namespace {

std::string_view lstrip_view(std::string_view s) {
  // Text of white space alone never sets from, so the view is empty. The views point into the
  // caller's text and must not outlive it.
  std::size_t from = s.size();
  each(s, [&](char32_t c, std::size_t begin, std::size_t) {
    if (is_space(c)) return true;
    from = begin;
    return false;
  });
  return s.substr(from);
}

std::string_view rstrip_view(std::string_view s) {
  // The scan runs forward to the end and remembers where the last non-space ended: "a b  " gives
  // 3, so the inner space stays.
  std::size_t to = 0;
  each(s, [&](char32_t c, std::size_t, std::size_t end) {
    if (!is_space(c)) to = end;
    return true;
  });
  return s.substr(0, to);
}

}  // namespace

std::string lstrip(std::string_view s) {
  return std::string(lstrip_view(s));
}

std::string rstrip(std::string_view s) {
  return std::string(rstrip_view(s));
}

// One copy: catalogs strip every text of 100,000 rows.
std::string strip(std::string_view s) {
  return std::string(rstrip_view(lstrip_view(s)));
}

std::vector<std::string> split(std::string_view s) {
  std::vector<std::string> out;
  // npos means that no word is open. Runs of white space therefore add no empty entries: " a  b"
  // gives "a" and "b".
  std::size_t start = std::string::npos;
  each(s, [&](char32_t c, std::size_t begin, std::size_t) {
    if (is_space(c)) {
      if (start != std::string::npos) out.emplace_back(s.substr(start, begin - start));
      start = std::string::npos;
    } else if (start == std::string::npos) {
      start = begin;
    }
    return true;
  });
  if (start != std::string::npos) out.emplace_back(s.substr(start));
  return out;
}

std::vector<std::string> splitlines(std::string_view s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // Set after '\r' so that "\r\n" counts as one break: "a\r\nb" gives two lines, not three.
  bool skip_lf = false;
  each(s, [&](char32_t c, std::size_t begin, std::size_t end) {
    if (skip_lf) {
      skip_lf = false;
      if (c == '\n') {
        start = end;
        return true;
      }
    }
    if (is_line_break(c)) {
      out.emplace_back(s.substr(start, begin - start));
      start = end;
      skip_lf = c == '\r';
    }
    return true;
  });
  // Text ending in a break adds no empty last line, while breaks in a row do give empty lines:
  // "a\n\nb" gives "a", "" and "b".
  if (start < s.size()) out.emplace_back(s.substr(start));
  return out;
}

std::string nfkc(std::string_view s) {
  return normalize(s, &icu::Normalizer2::getNFKCInstance);
}
std::string nfc(std::string_view s) {
  return normalize(s, &icu::Normalizer2::getNFCInstance);
}
std::string casefold(std::string_view s) {
  return map_case(s, &fold_adapter);
}
std::string upper(std::string_view s) {
  return map_case(s, &u_strToUpper);
}
std::string lower(std::string_view s) {
  return map_case(s, &u_strToLower);
}

std::string title(std::string_view s) {
  // Python's rule: a cased character after a cased one is lowered, any other is title-cased.
  std::string out;
  // Only the character just before decides, so an apostrophe starts a new word: "they're" becomes
  // "They'Re".
  bool previous_cased = false;
  each(s, [&](char32_t c, std::size_t begin, std::size_t end) {
    std::string_view one = s.substr(begin, end - begin);
    if (previous_cased) {
      out += lower(one);
    } else {
      UChar32 single = u_totitle(static_cast<UChar32>(c));
      // Full title mappings (e.g. "ß" -> "Ss") come from ICU's string API.
      std::u16string in = to_u16(one);
      std::u16string buf(8, u'\0');
      UErrorCode status = U_ZERO_ERROR;
      int32_t n = u_strToTitle(reinterpret_cast<UChar*>(buf.data()), 8,
                               reinterpret_cast<const UChar*>(in.data()),
                               static_cast<int32_t>(in.size()), nullptr, "", &status);
      if (U_SUCCESS(status)) {
        buf.resize(static_cast<std::size_t>(n));
        out += from_u16(buf);
      } else {
        out += from_code_point(static_cast<char32_t>(single));
      }
    }
    // Taken from the source character, not from its mapped form.
    previous_cased = is_cased(c);
    return true;
  });
  return out;
}

}  // namespace velmora::text
