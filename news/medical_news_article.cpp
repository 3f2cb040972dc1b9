/*
 * Checks a news row field by field and reduces its licence text to one of a few fixed labels,
 * which decides whether the abstract is kept. validated_row throws ValueError at the first fault
 * and otherwise returns a changed copy, leaving its input alone. abstract_notice relies on the
 * pairing this sets up, an abstract only beside a licence label, while category sorts the row by
 * its kind text alone.
 */
#include "news/medical_news_article.h"

#include <array>
#include <string_view>
#include <utility>

#include "foundation/errors.h"
#include "foundation/text.h"
#include "news/medical_news_dates.h"
#include "news/medical_news_json.h"
#include "news/medical_news_text.h"

namespace velmora::medical_news {
namespace {

const char* const kBadShape = "소식 자료 형식을 확인하지 못했습니다.";
const char* const kBadSource = "소식의 출처를 확인하지 못했습니다.";
const char* const kBadLicense = "소식 이용허락 정보를 확인하지 못했습니다.";
const char* const kBadDate = "소식 날짜를 확인하지 못했습니다.";

// The nine required fields in order, with their limits in characters.
constexpr std::array<std::pair<std::string_view, std::size_t>, 9> kFields = {{
    {"id", 120},
    {"title", 2000},
    {"date", 10},
    {"url", 250},
    {"abstract", 60000},
    {"kind", 2000},
    {"authors", 12000},
    {"doi", 300},
    {"journal", 1000},
}};
// Kept out of kFields because the licence is optional; it bounds the raw text, before any
// normalising.
constexpr std::size_t kLicenseLimit = 500;

// The Creative Commons deed host that licence addresses must name.
constexpr std::string_view kLicenseHost = "creativecommons.org";

bool known_field(std::string_view key) {
  if (key == "license") return true;
  for (const auto& [name, limit] : kFields)
    if (key == name) return true;
  return false;
}

// Lower case, stripped, and every run of white space, "_" and "-" one space.
std::string licence_normal_form(const std::string& value) {
  // For example " CC_BY--4.0 " becomes "cc by 4.0". Only outer white space is stripped, so a
  // leading "-" leaves a space and matches no label.
  std::u32string out;
  bool in_run = false;
  for (char32_t c : text::to_u32(text::lower(text::strip(value)))) {
    if (text::is_space(c) || c == U'_' || c == U'-') {
      if (!in_run) out += U' ';
      in_run = true;
    } else {
      out += c;
      in_run = false;
    }
  }
  return text::from_u32(out);
}

// "http(s)://<host>/licenses/by/<version>" or ".../publicdomain/zero/1.0",
// with at most one final slash.
std::string licence_from_address(const std::string& value) {
  std::string address = text::lower(text::strip(value));
  std::string_view rest = address;
  if (rest.starts_with("https://"))
    rest.remove_prefix(8);
  else if (rest.starts_with("http://"))
    rest.remove_prefix(7);
  else
    return {};
  // The "/" must follow at once, so a longer host that merely begins with this name is refused.
  if (!rest.starts_with(kLicenseHost) || rest.substr(kLicenseHost.size(), 1) != "/") return {};
  rest.remove_prefix(kLicenseHost.size() + 1);
  if (rest.ends_with('/')) rest.remove_suffix(1);
  if (rest == "publicdomain/zero/1.0") return "CC0 1.0";
  // "licenses/by/" is 12 characters, so the remainder must be exactly a version;
  // "licenses/by-nc/4.0" fails the prefix.
  for (std::string_view version : {"2.0", "2.5", "3.0", "4.0"})
    if (rest.starts_with("licenses/by/") && rest.substr(12) == version)
      return "CC BY " + std::string(version);
  return {};
}

}  // namespace

Json validated_row(const Json& row) {
  if (!row.is_object()) throw ValueError(kBadShape);
  bool has_license = row.contains("license");
  // Keys in an object are unique, so the right count, known names and the presence of all nine
  // leave no room for extras. This must precede the row["..."] reads below, which need existing
  // string members.
  if (row.size() != kFields.size() + (has_license ? 1 : 0)) throw ValueError(kBadShape);
  for (const auto& [key, value] : row.items())
    if (!known_field(key)) throw ValueError(kBadShape);
  for (const auto& [name, limit] : kFields) {
    auto it = row.find(std::string(name));
    if (it == row.end() || !it->is_string() ||
        text::length(it->get_ref<const std::string&>()) > limit)
      throw ValueError(kBadShape);
  }

  std::string url = article_url(row["id"]);
  // The address must equal the one derived from the id, character for character.
  if (row["url"] != url || row["title"].get_ref<const std::string&>().empty())
    throw ValueError(kBadSource);

  Json license = has_license ? row["license"] : Json();
  // A licence key holding null is refused, while a row without the key passes.
  if (has_license &&
      (!license.is_string() || text::length(license.get_ref<const std::string&>()) > kLicenseLimit))
    throw ValueError(kBadLicense);

  const std::string& date = row["date"].get_ref<const std::string&>();
  // An empty date is accepted as unknown.
  if (!date.empty() && !iso_date(date)) throw ValueError(kBadDate);

  Json result = row;
  // The key is now present even if the input lacked it, with "" for terms not recognised, and the
  // abstract is dropped with them. Validating the result again changes nothing, since each label
  // maps to itself.
  result["license"] = reusable_license(license);
  if (result["license"].get_ref<const std::string&>().empty()) result["abstract"] = "";
  return result;
}

std::string reusable_license(const Json& value) {
  if (!value.is_string()) return {};
  const std::string& raw = value.get_ref<const std::string&>();
  std::string normal = licence_normal_form(raw);
  if (normal == "cc by") return "CC BY";
  for (std::string_view version : {"2.0", "2.5", "3.0", "4.0"})
    if (normal == "cc by " + std::string(version)) return "CC BY " + std::string(version);
  if (normal == "cc0" || normal == "cc0 1.0" || normal == "cc 0" || normal == "cc 0 1.0")
    return "CC0 1.0";
  // The raw text is passed on because the normal form would break up hyphens in an address. "CC
  // BY-NC 4.0" matches nothing on either path and gives "".
  return licence_from_address(raw);
}

std::string abstract_notice(const Json& row) {
  const std::string& abstract = detail::text_of(detail::member(row, "abstract"));
  if (!abstract.empty())
    return detail::text_of(detail::member(row, "license")) +
           " · 초록 원문 발췌 · 표시 형식 정리 · 이용허락은 원문에서 확인";
  static const Json kNone = "";
  // A label without an abstract means the source gave none; without a label, the abstract may have
  // been withheld.
  if (!detail::text_of(detail::member_or(row, "license", kNone)).empty())
    return "이 논문은 초록을 제공하지 않습니다. 원문에서 내용을 확인해 주세요.";
  return "초록은 원문에서 읽어주세요. 앱 내 재사용 조건을 확인하지 못해 제목과 출처를 안내합니다.";
}

std::string category(const Json& row) {
  std::string kind = text::lower(detail::text_of(detail::member(row, "kind")));
  auto any = [&](std::initializer_list<std::string_view> words) {
    for (std::string_view word : words)
      if (kind.find(word) != std::string::npos) return true;
    return false;
  };
  // The first match wins, so the order ranks the categories: "Randomized Controlled Trial; Review"
  // is a review. Words match anywhere in the text, so "case report" also finds "Case Reports".
  if (any({"guideline", "consensus"})) return "진료지침 · 합의문";
  if (any({"review", "meta-analysis"})) return "리뷰 · 종합 연구";
  if (any({"clinical trial", "randomized controlled trial"})) return "임상시험";
  if (any({"case report"})) return "사례보고";
  if (any({"preprint"})) return "사전 공개 논문";
  return "새 연구 소식";
}

}  // namespace velmora::medical_news
