/*
 * Turns the JSON of a medicine product into a checked record and renders stored rows as display
 * text. Normalizing either returns a complete record or throws a ValueError with a message in
 * Korean; absent members take defaults, while present ones must have the right type and a listed
 * label. The two rendering functions check nothing again and work from the record's stored fields.
 */
#include "showcase/showcase_medicines.h"

#include <algorithm>
#include <string_view>

#include "foundation/errors.h"
#include "foundation/text.h"

namespace velmora::showcase_medicines {
namespace {

constexpr std::string_view FINISHED = "완제의약품";
constexpr std::string_view DOT = " · ";

// A value that is not a string gives false instead of a type error, so callers can pass unchecked
// JSON. The match is exact.
template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& labels, const Json& value) {
  if (!value.is_string()) return false;
  const std::string& s = value.get_ref<const std::string&>();
  return std::find(labels.begin(), labels.end(), s) != labels.end();
}

// Without "groups", the product's category serves as the only group if it is a listed label;
// otherwise the list is empty. A present but empty array stays empty and does not fall back to the
// category.
std::vector<std::string> checked_groups(const Json& medicine, const Json& item) {
  auto found = medicine.find("groups");
  std::vector<std::string> groups;
  if (found == medicine.end()) {
    const Json& category = item.at("category");
    if (one_of(GROUPS, category)) groups.push_back(category.get<std::string>());
    return groups;
  }
  const char* refusal = "약품 종류를 중복 없이 최대 6개 지정해 주세요.";
  if (!found->is_array() || found->size() > 6) throw ValueError(refusal);
  for (const Json& entry : *found)
    if (!one_of(GROUPS, entry)) throw ValueError(refusal);
  // Every entry is known to be a listed string by now. The given order is kept, and a repeated
  // label refuses the whole list instead of being dropped.
  for (const Json& entry : *found) {
    std::string label = entry.get<std::string>();
    if (std::find(groups.begin(), groups.end(), label) != groups.end()) throw ValueError(refusal);
    groups.push_back(std::move(label));
  }
  return groups;
}

// Counts code points, not bytes, so a digit of several bytes counts once.
bool nine_digits(std::string_view code) {
  std::u32string chars = text::to_u32(code);
  return chars.size() == 9 && std::all_of(chars.begin(), chars.end(), text::is_decimal);
}

// Empty parts keep their separators, so a caller that wants none must filter first, as details()
// does.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace

std::string classification_label(std::string_view key) {
  for (const auto& [k, label] : CLASSIFICATIONS)
    if (k == key) return std::string(label);
  return {};
}

ShowcaseMedicine normalize(const Json& item, TextRule text) {
  // Stands in for an absent "medicine", so the lookups below run unchanged and yield the defaults.
  // An explicit null is refused, as it is not an object.
  static const Json none = Json::object();
  auto member = item.find("medicine");
  if (member != item.end() && !member->is_object())
    throw ValueError("약품 상세 정보의 형식을 확인해 주세요.");
  const Json& medicine = member == item.end() ? none : *member;

  auto type = medicine.find("product_type");
  if (type != medicine.end() &&
      !(type->is_string() && type->get_ref<const std::string&>() == FINISHED))
    throw ValueError(
        "제조사별 약품에는 완제의약품을 등록해 주세요. 원료·의약외품·건강기능식품은 별도 "
        "자료입니다.");

  ShowcaseMedicine record;
  record.groups = checked_groups(medicine, item);

  auto form = medicine.find("form");
  if (form == medicine.end()) {
    record.form = std::string(FORMS.back());
  } else if (one_of(FORMS, *form)) {
    record.form = form->get<std::string>();
  } else {
    throw ValueError("약품 제형 분류를 확인해 주세요.");
  }

  // An absent field goes through the text rule as an empty string, so one path fills every member.
  // The item code check below needs this loop to have run.
  for (const Field& field : FIELDS) {
    auto value = medicine.find(field.name);
    record.*field.member = text(value == medicine.end() ? Json("") : *value, field.limit, true);
  }
  if (!record.item_code.empty() && !nine_digits(record.item_code))
    throw ValueError("식약처 품목기준코드는 숫자 9자리입니다.");
  record.product_type = std::string(FINISHED);
  return record;
}

// Shows the listed form; details() prefers the free form text and falls back to this one.
std::string brief(const ShowcaseProduct& row) {
  std::vector<std::string> parts = {classification_label(row.classification),
                                    row.medicine.form.str()};
  parts.insert(parts.end(), row.medicine.groups.begin(), row.medicine.groups.end());
  return joined(parts, DOT);
}

std::string details(const ShowcaseProduct& row) {
  const ShowcaseMedicine& m = row.medicine;
  std::vector<std::string> codes;
  // Either part may be missing: "114" and "X" give "114 X", and one alone gets no stray space.
  for (const ShowcaseText* part : {&m.class_code, &m.class_name})
    if (!part->empty()) codes.push_back(part->str());
  // These strings need names because the table below holds only views; a temporary would be gone
  // before the loop reads it.
  const std::string label = classification_label(row.classification),
                    groups = joined(m.groups, DOT), classes = joined(codes, " ");
  const std::pair<std::string_view, std::string_view> entries[] = {
      {"구분", label},
      {"약품 종류", groups},
      {"성분", m.ingredient},
      {"함량", m.strength},
      {"제형", m.form_text.empty() ? m.form : m.form_text},
      {"투여 경로", m.route},
      {"규격", row.specification},
      {"포장 단위", row.pack},
      {"보관", m.storage},
      {"제조·수입", m.origin},
      {"품목기준코드", m.item_code},
      {"표준코드", m.standard_code},
      {"공식 약효분류", classes},
  };
  std::vector<std::string> kept;
  for (const auto& [label, value] : entries)
    if (!value.empty()) kept.push_back(std::string(label) + "  " + std::string(value));
  return joined(kept, "\n\n");
}

}  // namespace velmora::showcase_medicines
