#pragma once
// Medicine records of the showcase and the search key of every row: folded
// text, Hangul initial consonants, and the query predicate built on them.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/json.h"
#include "showcase/showcase_product.h"

namespace velmora::showcase_medicines {

// The dot inside the labels is U+00B7.
inline constexpr std::array<std::string_view, 16> GROUPS = {
    "감기·기침",   "해열·진통",     "소화·위장",       "알레르기",  "피부·외용", "눈·귀·코",
    "구강·치과",   "비타민·미네랄", "순환기",          "당뇨·대사", "항감염",    "신경·정신",
    "호르몬·비뇨", "한약·생약",     "백신·생물의약품", "기타 약품"};

// The last one is the default.
inline constexpr std::array<std::string_view, 12> FORMS = {
    "정제",      "캡슐",   "산제·과립", "액제·시럽", "연고·크림·겔", "점안·점이·점비",
    "패치·첩부", "흡입제", "좌제·질정", "주사제",    "기타 제형",    "제형 미확인"};

// classification key -> label, in the order the filters offer them.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 2> CLASSIFICATIONS = {
    {{"otc", "일반의약품"}, {"rx", "전문의약품"}}};

// The text members of a medicine record with their limits in code points.
struct Field {
  std::string_view name;
  std::size_t limit;
  ShowcaseText ShowcaseMedicine::*member;
};
inline constexpr std::array<Field, 10> FIELDS = {{
    {"item_code", 9, &ShowcaseMedicine::item_code},
    {"ingredient", 800, &ShowcaseMedicine::ingredient},
    {"strength", 200, &ShowcaseMedicine::strength},
    {"form_text", 160, &ShowcaseMedicine::form_text},
    {"route", 120, &ShowcaseMedicine::route},
    {"class_code", 12, &ShowcaseMedicine::class_code},
    {"class_name", 160, &ShowcaseMedicine::class_name},
    {"storage", 300, &ShowcaseMedicine::storage},
    {"standard_code", 240, &ShowcaseMedicine::standard_code},
    {"origin", 80, &ShowcaseMedicine::origin},
}};

// The catalog's text rule, handed in by the catalog gate:
// text(value, maximum, optional) -> the trimmed text, or a ValueError.
using TextRule = std::string (*)(const Json& value, std::size_t maximum, bool optional);

// The label of a classification key; the empty text for a key without one.
std::string classification_label(std::string_view key);

// Checks the medicine object of a medicines product (its category already
// accepted) and returns the record; refuses with a ValueError.
ShowcaseMedicine normalize(const Json& item, TextRule text);

// NFKC, full case folding, then conjoining initial consonants back to the
// compatibility letters a user types.
std::string fold(std::string_view value);
// Each precomposed Hangul syllable becomes its initial consonant; every
// other character stays.
std::string initials(std::string_view value);
// Writes the row's _search and _initials.
void index(ShowcaseProduct& row);

// A query turned into terms once; testing a row then only searches.
class Matcher {
 public:
  enum class Kind { number, initial, text };
  struct Term {
    Kind kind;
    std::string value;
  };
  explicit Matcher(std::vector<Term> terms) : terms_(std::move(terms)) {}
  bool operator()(const ShowcaseProduct& row) const;
  const std::vector<Term>& terms() const { return terms_; }

 private:
  std::vector<Term> terms_;
};
Matcher matcher(std::string_view query);

// "일반의약품 · 정제 · 해열·진통": the one-line text of a medicine card.
std::string brief(const ShowcaseProduct& row);
// The labelled entries of the detail view, a blank line between them.
std::string details(const ShowcaseProduct& row);

}  // namespace velmora::showcase_medicines
