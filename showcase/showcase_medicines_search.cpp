// The search key of a row and the query predicate over it.
#include <algorithm>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/text.h"
#include "foundation/utf8.h"
#include "showcase/showcase_medicines.h"

namespace velmora::showcase_medicines {
namespace {

// The initial-consonant table: entry i belongs to the conjoining U+1100 + i.
constexpr char32_t INITIALS[19] = {0x3131, 0x3132, 0x3134, 0x3137, 0x3138, 0x3139, 0x3141,
                                   0x3142, 0x3143, 0x3145, 0x3146, 0x3147, 0x3148, 0x3149,
                                   0x314A, 0x314B, 0x314C, 0x314D, 0x314E};

bool initial_letter(char32_t c) {
  return std::find(std::begin(INITIALS), std::end(INITIALS), c) != std::end(INITIALS);
}

// The code point that ends just before byte position end of valid UTF-8.
char32_t previous_code_point(std::string_view s, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
    --start;
  std::u32string one = text::to_u32(s.substr(start, end - start));
  return one.empty() ? 0 : one.front();
}

char32_t next_code_point(std::string_view s, std::size_t start) {
  std::size_t end = start + 1;
  while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80)
    ++end;
  std::u32string one = text::to_u32(s.substr(start, end - start));
  return one.empty() ? 0 : one.front();
}

// The precomposed Hangul syllable (U+AC00..U+D7A3) whose three bytes begin at
// i, or 0.
char32_t syllable_at(std::string_view s, std::size_t i) {
  if (i + 2 >= s.size()) return 0;
  const auto a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]),
             c = static_cast<unsigned char>(s[i + 2]);
  if (a < 0xEA || a > 0xED || (b & 0xC0) != 0x80 || (c & 0xC0) != 0x80) return 0;
  const char32_t code = (char32_t(a & 0x0F) << 12) | (char32_t(b & 0x3F) << 6) | (c & 0x3F);
  return code >= 0xAC00 && code <= 0xD7A3 ? code : 0;
}

// Text of ASCII, precomposed Hangul syllables and U+00B7 alone, as most of a
// catalog is: NFKC leaves it as it stands (no syllable meets a trailing
// jamo, nothing else composes or decomposes) and case folding only lowers
// A-Z. Such text skips ICU's round trip through UTF-16.
bool plain(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
    } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xB7) {
      i += 2;
    } else if (syllable_at(s, i) != 0) {
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

bool digit_or_point(char32_t c) {
  return c == U'.' || text::is_decimal(c);
}

// The first place of needle in haystack from `from` on. Korean text begins
// a character at about every third byte with one of four lead bytes, so a
// scan for the needle's first byte stops everywhere: sixteen places at a
// time are tested for the needle's first and last byte together, and only
// those that hold both are compared. The library's search takes what is left.
std::size_t find_from(std::string_view haystack, std::string_view needle, std::size_t from = 0) {
  if (from > haystack.size()) return std::string_view::npos;
  const std::size_t n = needle.size(), size = haystack.size();
  const char* h = haystack.data();
#if defined(__SSE2__)
  if (n >= 2 && n <= size - from) {
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i last = _mm_set1_epi8(needle.back());
    for (; from + 16 + n - 1 <= size; from += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + from));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + from + n - 1));
      auto mask = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
      for (; mask != 0; mask &= mask - 1) {
        const std::size_t at = from + static_cast<std::size_t>(__builtin_ctz(mask));
        if (std::memcmp(h + at + 1, needle.data() + 1, n - 2) == 0) return at;
      }
    }
  }
#endif
  return haystack.find(needle, from);
}

// The number occurs with neither a digit nor a point directly around it.
bool number_in(std::string_view haystack, std::string_view number) {
  for (std::size_t at = find_from(haystack, number); at != std::string_view::npos;
       at = find_from(haystack, number, at + 1)) {
    std::size_t end = at + number.size();
    if (at > 0 && digit_or_point(previous_code_point(haystack, at))) continue;
    if (end < haystack.size() && digit_or_point(next_code_point(haystack, end))) continue;
    return true;
  }
  return false;
}

// Splits folded text into numbers (digits, optionally a point and digits)
// and runs of characters that are neither digits nor white space.
std::vector<Matcher::Term> terms_of(const std::u32string& chars) {
  std::vector<Matcher::Term> terms;
  std::size_t i = 0, n = chars.size();
  while (i < n) {
    char32_t c = chars[i];
    if (text::is_space(c)) {
      ++i;
      continue;
    }
    std::size_t start = i;
    Matcher::Kind kind;
    if (text::is_decimal(c)) {
      while (i < n && text::is_decimal(chars[i]))
        ++i;
      if (i + 1 < n && chars[i] == U'.' && text::is_decimal(chars[i + 1])) {
        ++i;
        while (i < n && text::is_decimal(chars[i]))
          ++i;
      }
      kind = Matcher::Kind::number;
    } else {
      while (i < n && !text::is_decimal(chars[i]) && !text::is_space(chars[i]))
        ++i;
      bool consonants = std::all_of(chars.begin() + static_cast<std::ptrdiff_t>(start),
                                    chars.begin() + static_cast<std::ptrdiff_t>(i), initial_letter);
      kind = consonants ? Matcher::Kind::initial : Matcher::Kind::text;
    }
    terms.push_back({kind, text::from_u32(chars.substr(start, i - start))});
  }
  return terms;
}

}  // namespace

// ICU 72 folds by Unicode 15.0. Characters first assigned later (new case
// pairs, new compatibility digits) stay as they are; Hangul, the jamo, Latin
// letters, digits and U+00B7 fold the same in every later version.
std::string fold(std::string_view value) {
  if (plain(value)) {
    std::string folded(value);
    for (char& c : folded)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
  }
  std::u32string chars = text::to_u32(text::casefold(text::nfkc(value)));
  for (char32_t& c : chars)
    if (c >= 0x1100 && c <= 0x1112) c = INITIALS[c - 0x1100];
  return text::from_u32(chars);
}

std::string initials(std::string_view value) {
  if (plain(value)) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
      const char32_t c = syllable_at(value, i);
      if (c == 0) {
        const std::size_t length = static_cast<unsigned char>(value[i]) < 0x80 ? 1 : 2;
        out.append(value, i, length);
        i += length;
        continue;
      }
      // The compatibility letters lie in U+3131..U+314E: three bytes.
      const char32_t initial = INITIALS[(c - 0xAC00) / 588];
      out += static_cast<char>(0xE0 | (initial >> 12));
      out += static_cast<char>(0x80 | ((initial >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (initial & 0x3F));
      i += 3;
    }
    return out;
  }
  std::u32string chars = text::to_u32(value);
  for (char32_t& c : chars)
    if (c >= 0xAC00 && c <= 0xD7A3) c = INITIALS[(c - 0xAC00) / 588];
  return text::from_u32(chars);
}

void index(ShowcaseProduct& row) {
  const ShowcaseMedicine& medicine = row.medicine;
  // Empty parts keep their place, so the search text has a fixed shape.
  std::string joined(row.name);
  auto add = [&](std::string_view part) {
    joined += ' ';
    joined += part;
  };
  for (const ShowcaseText* part : {&row.manufacturer_name, &row.supplier_name, &row.category,
                                   &row.summary, &row.specification, &row.pack})
    add(*part);
  for (const Field& field : FIELDS)
    add(medicine.*field.member);
  for (const std::string& group : medicine.groups)
    add(group);
  add(medicine.form);
  add(classification_label(row.classification));
  row._search = fold(joined);
  row._initials = initials(fold(row.name));
}

Matcher matcher(std::string_view query) {
  return Matcher(terms_of(text::to_u32(fold(query))));
}

bool Matcher::operator()(const ShowcaseProduct& row) const {
  for (const Term& term : terms_) {
    bool passed = false;
    switch (term.kind) {
      case Kind::number:
        passed = number_in(row._search, term.value);
        break;
      case Kind::initial:
        passed = row._initials.starts_with(term.value);
        break;
      case Kind::text:
        passed = find_from(row._search, term.value) != std::string_view::npos;
        break;
    }
    if (!passed) return false;
  }
  return true;
}

}  // namespace velmora::showcase_medicines
