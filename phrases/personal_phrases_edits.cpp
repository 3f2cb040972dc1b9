// Blank filling and the three-way merge of phrase lists.
#include <algorithm>
#include <optional>
#include <unordered_map>

#include "dictionary/client_terms.h"
#include "foundation/errors.h"
#include "foundation/text.h"
#include "phrases/personal_phrases.h"

namespace velmora::personal_phrases {
namespace {

const char* const kBlankMissing = "모든 빈칸을 직접 입력하세요. 입력하지 않았다면 취소하세요.";
const char* const kBlankMultiline =
    "각 빈칸은 한 줄로 입력하세요. 줄바꿈은 저장 문장에서 정할 수 있습니다.";
const char* const kBlankLeft = "완성 문구에 채우지 않은 빈칸이 남아 있습니다.";
const char* const kConflict =
    "다른 화면에서 같은 문구가 변경되었습니다. 작성 내용은 유지했습니다. 최신 문구를 다시 "
    "선택해 확인하세요.";

// A validated list as an ordered map keyed by the normalised shortcut. Removed
// entries stay as empty slots so that positions stay valid.
class KeyedList {
 public:
  explicit KeyedList(const Json& validated) {
    for (const Json& row : validated)
      put(key_of(row), row);
  }
  static std::string key_of(const Json& row) {
    return client_terms::normalized(row["shortcut"].get_ref<const std::string&>());
  }
  const Json* find(const std::string& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &*rows_[it->second].second;
  }
  // In place when the key is there, else at the end.
  void put(const std::string& key, const Json& row) {
    auto it = index_.find(key);
    if (it != index_.end()) {
      rows_[it->second].second = row;
      return;
    }
    index_.emplace(key, rows_.size());
    rows_.emplace_back(key, row);
  }
  void remove(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return;
    rows_[it->second].second.reset();
    index_.erase(it);
  }
  const std::vector<std::pair<std::string, std::optional<Json>>>& rows() const { return rows_; }
  Json records() const {
    Json out = Json::array();
    for (const auto& [key, row] : rows_)
      if (row) out.push_back(*row);
    return out;
  }

 private:
  std::vector<std::pair<std::string, std::optional<Json>>> rows_;
  std::unordered_map<std::string, std::size_t> index_;
};

// Records are equal when both texts are; absence equals only absence.
bool same(const Json* a, const Json* b) {
  if (!a || !b) return a == b;
  return (*a)["shortcut"] == (*b)["shortcut"] && (*a)["body"] == (*b)["body"];
}

bool has_control(std::string_view value) {
  return std::any_of(value.begin(), value.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace

std::string fill(std::string_view body, const Json& values) {
  std::vector<std::string> labels = fields(body);
  auto value_of = [&](const std::string& label) -> const Json* {
    if (!values.is_object()) return nullptr;
    auto it = values.find(label);
    return it == values.end() ? nullptr : &*it;
  };
  // Every blank is checked for a value before any is checked for its form.
  for (const std::string& label : labels) {
    const Json* value = value_of(label);
    if (!value || !value->is_string() || text::strip(value->get_ref<const std::string&>()).empty())
      throw ValueError(kBlankMissing);
  }
  for (const std::string& label : labels)
    if (has_control(value_of(label)->get_ref<const std::string&>()))
      throw ValueError(kBlankMultiline);

  std::string filled = SLOT.substitute(body, [&](const std::string& label) {
    return text::strip(value_of(label)->get_ref<const std::string&>());
  });
  std::string result = normalize_body(filled);
  if (SLOT.search(result)) throw ValueError(kBlankLeft);
  return result;
}

Json merge_edits(const Json& base, const Json& edited, const Json& latest) {
  KeyedList b_list(validate(base));
  KeyedList e_list(validate(edited));
  KeyedList merged(validate(latest));

  std::vector<std::string> keys;
  for (const auto& [key, row] : b_list.rows())
    keys.push_back(key);
  for (const auto& [key, row] : e_list.rows())
    if (!b_list.find(key)) keys.push_back(key);

  for (const std::string& key : keys) {
    const Json* b = b_list.find(key);
    const Json* e = e_list.find(key);
    if (same(b, e)) continue;  // the user did not touch this phrase
    const Json* l = merged.find(key);
    if (!same(l, b) && !same(l, e)) throw ValueError(kConflict);
    if (e) {
      merged.put(key, *e);
    } else {
      merged.remove(key);
    }
  }
  return validate(merged.records());
}

}  // namespace velmora::personal_phrases
