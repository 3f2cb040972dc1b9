/*
 * Checks the autocomplete options and answers the engine's questions about scope, query text and
 * accept keys. normalize_options() fills a fresh record from the caller's values and the defaults,
 * then passes each field through the small predicates above it, throwing at the first that fails.
 * The lists it stores are trimmed and case-folded, and permits() depends on that, since it folds
 * only the identity it compares. The only shared data are constant tables and the defaults record.
 */
#include "engine/input_policy/input_policy.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/text.h"

namespace velmora::input_policy {

// The header's extern declaration gives this constexpr table external linkage. The table is also
// the list of legal percentages: 130 passes is_font_percent(), 125 does not.
constexpr std::array<FontSize, 10> FONT_SIZES = {{
    {"1단계", 80},
    {"2단계", 85},
    {"3단계", 90},
    {"4단계", 95},
    {"5단계", 100},
    {"6단계", 105},
    {"7단계", 110},
    {"8단계", 115},
    {"9단계", 120},
    {"10단계", 130},
}};

constexpr std::array<PopupSize, 5> POPUP_SIZES = {{
    {"아주 작게", "xs", 360, 3},
    {"작게", "small", 440, 4},
    {"보통", "medium", 520, 5},
    {"크게", "large", 620, 7},
    {"아주 크게", "xl", 720, 10},
}};

namespace {

// "click" is a valid setting although accepts() has no branch for it: in that mode no key confirms
// a candidate.
constexpr std::array<std::string_view, 4> kAcceptModes = {"selected-enter", "enter", "tab-enter",
                                                          "click"};
constexpr std::array<std::string_view, 3> kScopes = {"all", "allow", "exclude"};
constexpr std::size_t kMaxEntries = 100;
constexpr std::size_t kMaxEntryLength = 160;

bool is_text_in(const Json& value, const auto& choices) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  return std::find(choices.begin(), choices.end(), text) != choices.end();
}

bool is_integer_between(const Json& value, std::int64_t low, std::int64_t high) {
  if (!json::is_integer(value)) return false;
  // Unsigned values are compared as unsigned, because 2^63 read as a signed 64-bit number would
  // turn negative. A low bound of zero or less needs no test here, and casting a negative one
  // would make it huge. high must not be negative.
  if (value.is_number_unsigned()) {
    std::uint64_t n = value.get<std::uint64_t>();
    return n <= static_cast<std::uint64_t>(high) &&
           (low <= 0 || n >= static_cast<std::uint64_t>(low));
  }
  std::int64_t n = value.get<std::int64_t>();
  return n >= low && n <= high;
}

bool is_font_percent(const Json& value) {
  // The range test comes before the narrowing to int; without it 4294967396 (2^32 + 100) could
  // wrap to 100 and pass.
  if (!is_integer_between(value, 0, 1000)) return false;
  int percent = value.get<int>();
  return std::any_of(FONT_SIZES.begin(), FONT_SIZES.end(),
                     [percent](const FontSize& size) { return size.percent == percent; });
}

bool is_popup_key(const Json& value) {
  if (!value.is_string()) return false;
  const std::string& key = value.get_ref<const std::string&>();
  return key == "custom" || std::any_of(POPUP_SIZES.begin(), POPUP_SIZES.end(),
                                        [&key](const PopupSize& size) { return size.key == key; });
}

bool valid_dimensions(const Json& value) {
  // The size test must come first, since the two elements are then read by index.
  return value.is_array() && value.size() == 2 && is_integer_between(value[0], 280, 1600) &&
         is_integer_between(value[1], 120, 1600);
}

bool has_control_character(const std::string& entry) {
  return std::any_of(entry.begin(), entry.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Trimmed, case-folded, distinct and in code-point order (UTF-8 byte order).
Json normalized_list(const Json& value) {
  const char* const kBadList = "사용 범위는 한 줄에 하나씩, 160자 이하로 입력하세요.";
  if (!value.is_array() || value.size() > kMaxEntries) throw ValueError(kBadList);
  std::vector<std::string> entries;
  for (const Json& item : value) {
    if (!item.is_string()) throw ValueError(kBadList);
    const std::string& entry = item.get_ref<const std::string&>();
    // Length and control characters are judged on the untrimmed entry, so surrounding spaces count
    // towards the 160 and a leading tab refuses the entry.
    if (text::strip(entry).empty() || text::length(entry) > kMaxEntryLength ||
        has_control_character(entry))
      throw ValueError(kBadList);
    entries.push_back(text::casefold(text::strip(entry)));
  }
  // unique() removes only neighbours, so the sort must come first. "Word" and "word " have both
  // become "word" by now and leave one entry.
  std::sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  return Json(entries);
}

// Does the rest of a query spell exactly one dose unit? Case is ignored the way
// the unit pattern ignores it: ASCII letters, and dotted capital I and dotless i
// both standing for i.
bool is_unit(std::string_view rest) {
  static constexpr std::array<std::string_view, 13> kUnits = {
      "mg", "mcg", "ug", "g", "kg", "ml", "l", "iu", "정", "캡슐", "포", "회", "일"};
  std::string folded;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // At the last byte the pair is just one byte long and cannot match. Other non-ASCII bytes are
    // copied as they are, so the Korean units compare byte for byte.
    std::string_view pair = rest.substr(i, 2);
    if (pair == "\xC4\xB0" || pair == "\xC4\xB1") {  // U+0130, U+0131
      folded += 'i';
      ++i;
      continue;
    }
    char c = rest[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    folded += c;
  }
  return std::find(kUnits.begin(), kUnits.end(), folded) != kUnits.end();
}

bool is_dose_character(char32_t c) {
  return text::is_decimal(c) || text::is_space(c) ||
         std::u32string_view(U".,+%/():-").find(c) != std::u32string_view::npos;
}

}  // namespace

const Json& DEFAULTS() {
  static const Json defaults = {
      {"accept_key", "selected-enter"}, {"font_scale", 100},
      {"popup_size", "medium"},         {"popup_font_scale", 100},
      {"popup_dimensions", nullptr},    {"app_scope", "all"},
      {"app_list", Json::array()},      {"field_scope", "all"},
      {"field_list", Json::array()},    {"close_notice_seen", false},
  };
  return defaults;
}

Json normalize_options(const Json& value) {
  // Anything but an object counts as a record without keys and yields the defaults. Keys that
  // DEFAULTS() lacks are dropped by the loop below.
  const bool is_record = value.is_object();
  auto has = [&](const char* key) { return is_record && value.contains(key); };

  Json out = Json::object();
  for (const auto& [key, fallback] : DEFAULTS().items())
    out[key] = has(key.c_str()) ? value.at(key) : fallback;
  // A record without its own popup text size follows the general one: font_scale 120 alone gives
  // popup_font_scale 120, not 100.
  if (!has("popup_font_scale"))
    out["popup_font_scale"] = has("font_scale") ? value.at("font_scale") : Json(100);

  if (!is_text_in(out["accept_key"], kAcceptModes))
    throw ValueError("후보 확정 방식을 확인하세요.");
  if (!is_font_percent(out["font_scale"])) throw ValueError("글자 크기를 확인하세요.");
  if (!is_popup_key(out["popup_size"])) throw ValueError("자동완성 창 크기를 확인하세요.");
  // All ten keys exist by now, so the later out[...] accesses insert nothing and this reference
  // stays valid.
  const Json& dimensions = out["popup_dimensions"];
  if (!dimensions.is_null() && !valid_dimensions(dimensions))
    throw ValueError("자동완성 창 크기를 확인하세요.");
  if (out["popup_size"] == "custom") {
    if (dimensions.is_null()) throw ValueError("마우스로 조절한 창 크기를 확인하세요.");
  } else {
    // A preset discards the stored dimensions, but only after they were checked, so malformed ones
    // throw under a preset too.
    out["popup_dimensions"] = nullptr;
  }
  if (!is_font_percent(out["popup_font_scale"]))
    throw ValueError("자동완성 글자 크기를 확인하세요.");
  for (const char* prefix : {"app", "field"}) {
    std::string scope = std::string(prefix) + "_scope";
    std::string list = std::string(prefix) + "_list";
    if (!is_text_in(out[scope], kScopes)) throw ValueError("자동완성 사용 범위를 확인하세요.");
    out[list] = normalized_list(out[list]);
  }
  if (!out["close_notice_seen"].is_boolean()) throw ValueError("창 닫기 안내 설정을 확인하세요.");
  return out;
}

bool permits(std::string_view identity, std::string_view scope, const Json& entries) {
  if (scope == "all") return true;
  // A field or program that cannot be named is refused under "allow" and "exclude" alike; only
  // "all" lets it through.
  if (identity.empty()) return false;
  const std::string folded = text::casefold(identity);
  bool found = false;
  if (entries.is_array()) {
    found = std::any_of(entries.begin(), entries.end(), [&folded](const Json& entry) {
      return entry.is_string() && entry == folded;
    });
  }
  // Every scope other than "allow" acts as "exclude" here. With entries that are not an array
  // nothing is found, so "allow" refuses and "exclude" permits.
  return scope == "allow" ? found : !found;
}

bool textual_query(std::string_view query) {
  const std::u32string text = text::to_u32(text::strip(text::nfkc(query)));
  if (text.empty()) return false;
  std::size_t run = 0;
  // The leading run takes digits, spaces and dose punctuation. "500 mg" leaves "mg", a unit, so
  // the answer is false; "5mg tab" leaves "mg tab", which is no unit, so it is true.
  while (run < text.size() && is_dose_character(text[run]))
    ++run;
  // Text that starts with a letter is always worth a lookup, even a bare "mg".
  if (run == 0) return true;
  if (run == text.size()) return false;
  return !is_unit(text::from_u32(text.substr(run)));
}

bool accepts(std::string_view mode, int vk, bool selected) noexcept {
  constexpr int kTab = 9;
  constexpr int kEnter = 13;
  if (mode == "tab-enter") return vk == kTab || vk == kEnter;
  if (mode == "enter") return vk == kEnter;
  if (mode == "selected-enter") return vk == kEnter && selected;
  return false;
}

}  // namespace velmora::input_policy
