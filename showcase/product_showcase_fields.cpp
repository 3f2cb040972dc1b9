/*
 * Checks single values from a catalog: texts, identifiers, host names, links and dates. Each check
 * tests the JSON type first and hands back the accepted value as text or a yes or no. safe_url()
 * is the longest path: it screens the characters, splits the link with split_authority(), applies
 * the host rules that host_name() also uses, then looks for escaped control characters. The checks
 * share no mutable state and can run in any order.
 */
#include "showcase/product_showcase_fields.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <optional>

#include "foundation/errors.h"
#include "foundation/text.h"

namespace velmora::product_showcase {
namespace {

constexpr const char* TEXT_FORM = "제품 목록의 글자 형식 또는 길이를 확인해 주세요.";
constexpr const char* TEXT_CHARACTER = "제품 목록에 사용할 수 없는 문자가 있습니다.";
constexpr const char* IDENTIFIER = "제품 또는 업체의 고유 번호를 확인해 주세요.";
constexpr const char* DATE_FORM = "확인 날짜를 YYYY-MM-DD로 적어 주세요.";
constexpr const char* DATE_DAY = "제품 목록의 날짜를 확인해 주세요.";

bool lower_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// By ICU 72's Unicode 15.0 tables: a character assigned after that reads as
// unassigned (Cn) and passes.
bool control_or_format(char32_t c) {
  int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

// Printable ASCII, line feeds, U+00B7 and precomposed Hangul syllables
// only: text no Cc/Cf check can refuse, as most catalog text is, so it need
// not be decoded and asked of ICU character by character.
bool plainly_printable(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c >= 0x20 && c < 0x7F) || c == '\n') {
      ++i;
      continue;
    }
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xB7) {
      i += 2;
      continue;
    }
    // Lead bytes EA to ED cover the Hangul syllables; another lead byte, or a sequence cut short,
    // sends the text to the full check instead of refusing it.
    if (c < 0xEA || c > 0xED || i + 2 >= s.size()) return false;
    const auto b = static_cast<unsigned char>(s[i + 1]), d = static_cast<unsigned char>(s[i + 2]);
    if ((b & 0xC0) != 0x80 || (d & 0xC0) != 0x80) return false;
    // Joins the payload bits 4 + 6 + 6: EA B0 80 gives 0xA000 + 0xC00 + 0 = U+AC00, the first
    // syllable. The range test is still needed, as these lead bytes also start characters outside
    // the syllables.
    const char32_t code = (char32_t(c & 0x0F) << 12) | (char32_t(b & 0x3F) << 6) | (d & 0x3F);
    if (code < 0xAC00 || code > 0xD7A3) return false;
    i += 3;
  }
  return true;
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// "(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z]{2,63}" as a whole.
bool host_pattern(std::string_view s) {
  auto last_dot = s.rfind('.');
  if (last_dot == std::string_view::npos) return false;
  std::string_view top = s.substr(last_dot + 1);
  if (top.size() < 2 || top.size() > 63) return false;
  for (char c : top)
    if (c < 'a' || c > 'z') return false;
  // Keeps the trailing dot, so the find below meets a dot for every label. "a.b.kr" leaves "a.b."
  // and yields "a" and "b"; ".kr" leaves "." and fails on its empty label.
  std::string_view labels = s.substr(0, last_dot + 1);
  std::size_t start = 0;
  while (start < labels.size()) {
    std::size_t dot = labels.find('.', start);
    std::string_view label = labels.substr(start, dot - start);
    if (label.empty() || !lower_or_digit(label.front()) || !lower_or_digit(label.back()))
      return false;
    for (char c : label)
      if (!lower_or_digit(c) && c != '-') return false;
    start = dot + 1;
  }
  return true;
}

// What safe_url needs of a URL split the standard way: the user part before
// the authority's last "@", the host lower-cased, and a port that must be a
// run of ASCII digits from 0 to 65535. nullopt: the split itself fails.
struct Authority {
  bool has_user = false;
  std::string user, password;
  std::string host;
  std::optional<unsigned long> port;
};

std::optional<Authority> split_authority(std::string_view url) {
  Authority parts;
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string scheme(url.substr(0, colon));
  for (char& c : scheme)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (scheme != "https") return std::nullopt;
  url.remove_prefix(colon + 1);
  if (url.substr(0, 2) != "//") return parts;  // no authority: no host
  url.remove_prefix(2);
  // The authority ends at the first slash, question mark or hash, so an "@" or a colon in the path
  // or query is not read as a user or port.
  std::string_view netloc = url.substr(0, url.find_first_of("/?#"));
  if ((netloc.find('[') == std::string_view::npos) != (netloc.find(']') == std::string_view::npos))
    return std::nullopt;
  std::string_view hostinfo = netloc;
  if (auto at = netloc.rfind('@'); at != std::string_view::npos) {
    std::string_view info = netloc.substr(0, at);
    hostinfo = netloc.substr(at + 1);
    auto sep = info.find(':');
    parts.has_user = true;
    parts.user = std::string(info.substr(0, sep));
    if (sep != std::string_view::npos) parts.password = std::string(info.substr(sep + 1));
  }
  std::string_view port;
  if (auto open = hostinfo.find('['); open != std::string_view::npos) {
    std::string_view inside = hostinfo.substr(open + 1);
    auto close = inside.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    parts.host = std::string(inside.substr(0, close));
    std::string_view after = inside.substr(close + 1);
    if (auto sep = after.find(':'); sep != std::string_view::npos) port = after.substr(sep + 1);
  } else {
    auto sep = hostinfo.find(':');
    parts.host = std::string(hostinfo.substr(0, sep));
    if (sep != std::string_view::npos) port = hostinfo.substr(sep + 1);
  }
  for (char& c : parts.host)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // An empty port, as in "shop.kr:", counts as no port given.
  if (!port.empty()) {
    unsigned long value = 0;
    for (char c : port) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<unsigned long>(c - '0');
      // Tested after each digit, so a long run of digits stops before the number can overflow.
      if (value > 65535) return std::nullopt;
    }
    parts.port = value;
  }
  return parts;
}

bool hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "%(?:0[0-9a-f]|1[0-9a-f]|7f)" searched without regard to case.
bool escaped_control(std::string_view s) {
  // Needs two characters after the percent sign, so a cut-off "%0" at the end is not a match.
  // "%0A" and "%7f" match; "%20" does not.
  for (std::size_t i = 0; i + 2 < s.size(); ++i) {
    if (s[i] != '%') continue;
    char a = s[i + 1], b = s[i + 2];
    if ((a == '0' || a == '1') && hex(b)) return true;
    if (a == '7' && (b == 'f' || b == 'F')) return true;
  }
  return false;
}

int digit_value(char32_t c) {
  return u_charDigitValue(static_cast<UChar32>(c));
}

bool is_host_name(std::string_view s) {
  if (s.size() > 253 || !host_pattern(s)) return false;
  // The leading dot limits each match to a whole last label: "shop.test" is refused, "shop.latest"
  // is not.
  for (std::string_view suffix :
       {".local", ".localhost", ".internal", ".invalid", ".test", ".example"})
    if (ends_with(s, suffix)) return false;
  return true;
}

}  // namespace

std::string text(const Json& value, std::size_t maximum, bool optional) {
  if (!value.is_string()) throw ValueError(TEXT_FORM);
  const std::string& raw = value.get_ref<const std::string&>();
  // Measured before trimming, so surrounding white space counts towards the maximum.
  if (text::length(raw) > maximum) throw ValueError(TEXT_FORM);
  std::string trimmed = text::strip(raw);
  if (!optional && trimmed.empty()) throw ValueError(TEXT_FORM);
  // Looks at the raw text, not the trimmed one: a tab at either end is refused rather than trimmed
  // away.
  if (!plainly_printable(raw))
    for (char32_t c : text::to_u32(raw))
      if (c != U'\n' && control_or_format(c)) throw ValueError(TEXT_CHARACTER);
  return trimmed;
}

std::string identifier(const Json& value) {
  if (!value.is_string()) throw ValueError(IDENTIFIER);
  const std::string& s = value.get_ref<const std::string&>();
  // The size is in bytes, which equals characters here because the loop below lets only ASCII
  // through.
  if (s.empty() || s.size() > 80 || !lower_or_digit(s.front())) throw ValueError(IDENTIFIER);
  for (char c : s)
    if (!lower_or_digit(c) && c != '-') throw ValueError(IDENTIFIER);
  return s;
}

bool host_name(const Json& value) {
  return value.is_string() && is_host_name(value.get_ref<const std::string&>());
}

std::string safe_url(const Json& value, const HostSet& hosts) {
  if (!value.is_string()) return {};
  const std::string& s = value.get_ref<const std::string&>();
  if (text::length(s) > 1500) return {};
  const bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return (c & 0x80) == 0; });
  // ASCII links, told by no byte having its high bit set, are screened byte by byte without
  // decoding; others are decoded so that Unicode spaces are found too.
  if (ascii) {
    // Every ASCII space but the blank itself is a control character.
    for (char c : s)
      if (c <= 0x20 || c == '\\' || c == 0x7F) return {};
  } else {
    for (char32_t c : text::to_u32(s))
      if (text::is_space(c) || c == U'\\' || c < 0x20 || c == 0x7F) return {};
  }
  std::optional<Authority> parts = split_authority(s);
  if (!parts) return {};
  if (!parts->user.empty() || !parts->password.empty()) return {};
  if (parts->port && *parts->port != 443) return {};
  if (!is_host_name(parts->host) || !hosts.contains(parts->host)) return {};
  if (escaped_control(s)) return {};
  // Returns the link as written, including capitals in its scheme or host.
  return s;
}

std::string calendar_date(const Json& value) {
  if (!value.is_string()) throw ValueError(DATE_FORM);
  const std::string& s = value.get_ref<const std::string&>();
  std::u32string chars = text::to_u32(s);
  if (chars.size() != 10) throw ValueError(DATE_FORM);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    bool hyphen = i == 4 || i == 7;
    // Decimal digits of other scripts pass this test and fail the next, so full-width digits are
    // reported as a bad day and not as a bad form.
    if (hyphen ? chars[i] != U'-' : !text::is_decimal(chars[i])) throw ValueError(DATE_FORM);
  }
  // The day itself must be written with ASCII digits.
  for (std::size_t i = 0; i < chars.size(); ++i)
    if (i != 4 && i != 7 && (chars[i] < U'0' || chars[i] > U'9')) throw ValueError(DATE_DAY);
  auto number = [&](std::size_t from, std::size_t count) {
    int n = 0;
    for (std::size_t i = from; i < from + count; ++i)
      n = n * 10 + digit_value(chars[i]);
    return n;
  };
  int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2024 and 2000 are leap years, 1900 is not, so "1900-02-29" is refused below.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month must be checked before it indexes DAYS.
  if (year < 1 || month < 1 || month > 12) throw ValueError(DATE_DAY);
  int last = DAYS[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day < 1 || day > last) throw ValueError(DATE_DAY);
  return s;
}

}  // namespace velmora::product_showcase
