/*
 * Holds the default settings and turns a decoded JSON value into a complete record.
 * validate_settings() works on a copy: it refuses bad members, fills in missing ones, moves old
 * hotkeys on and overwrites those with a fixed value. At the end it copies out just the members
 * named in DEFAULTS(), in that order, which drops unknown ones, and applies the edition's limits
 * last.
 */
#include "settings/desktop_settings.h"

#include <algorithm>

#include "dictionary/priority_terms.h"
#include "engine/input_policy/input_policy.h"
#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/product_edition.h"
#include "phrases/personal_phrases.h"
#include "windows/win32/hotkeys/desktop_win32_hotkeys.h"

namespace velmora::desktop_app {

constexpr std::array<Label, 3> LANGUAGES = {{
    {"한국어", "ko"},
    {"영어", "en"},
    {"영어 + 한국어", "both"},
}};

constexpr std::array<Label, 2> DOMAINS = {{
    {"의학 용어·질병분류", "clinical"},
    {"급여 약제 제품", "medication"},
}};

namespace {

const char* const kBadFormat = "저장된 설정 형식이 잘못되었습니다.";

// The type test must come first, because get_ref throws on a value that is not a string. A missing
// member arrives here as null and is refused the same way.
bool is_code_of(const Json& value, const auto& table) {
  if (!value.is_string()) return false;
  const std::string& code = value.get_ref<const std::string&>();
  return std::any_of(table.begin(), table.end(),
                     [&code](const Label& entry) { return entry.code == code; });
}

// The profiles are loaded for every record, so a damaged profile file speaks
// for itself even when the record has no specialty.
bool is_profile_id(const Json& record) {
  const Json profiles = client_terms::profiles();
  auto specialty = record.find("specialty");
  if (specialty == record.end()) return false;
  return std::any_of(profiles.begin(), profiles.end(),
                     [&specialty](const Json& profile) { return profile.at("id") == *specialty; });
}

// Returns a reference, possibly to the fallback. A temporary fallback dies with the calling
// expression, so use the result there or copy it, as check_hotkeys() does with the version.
const Json& member_or(const Json& record, const char* key, const Json& fallback) {
  auto found = record.find(key);
  return found == record.end() ? fallback : *found;
}

desktop_win32::HotkeyPair pair_of(const char* text) {
  return desktop_win32::hotkey(Json(text));
}

// Steps 3 to 8: both hotkeys parse, differ, and earlier default keys move on.
void check_hotkeys(Json& record) {
  desktop_win32::HotkeyPair main = desktop_win32::hotkey(member_or(record, "hotkey", Json("")));
  // The default avoids the main key: with Alt+Space taken the pharmacy key becomes Ctrl+Alt+P,
  // otherwise Alt+Space.
  if (!record.contains("pharmacy_hotkey"))
    record["pharmacy_hotkey"] = main != pair_of("Alt+Space") ? "Alt+Space" : "Ctrl+Alt+P";
  desktop_win32::HotkeyPair pharmacy = desktop_win32::hotkey(record["pharmacy_hotkey"]);
  main = desktop_win32::hotkey(record["hotkey"]);
  if (main == pharmacy) throw ValueError("의사용과 약사용 단축키는 서로 다르게 지정하세요.");

  // A JSON integer only: true and 1.0 are not the version 1.
  const Json version = member_or(record, "hotkey_defaults", Json(1));
  if (!json::is_integer(version) || (version != 1 && version != 2))
    throw ValueError("단축키 설정 버전을 확인하세요.");
  // A record without a version counts as 1 and is moved on too. Example: Ctrl+Alt+T and Ctrl+Alt+P
  // become Ctrl+Space and Alt+Space; but if the pharmacy key is already Ctrl+Space, the main key
  // stays Ctrl+Alt+T.
  if (version == 1) {
    // Each guard keeps the two keys apart, so no second distinctness test follows.
    if (main == pair_of("Ctrl+Alt+T") && pharmacy != pair_of("Ctrl+Space")) {
      record["hotkey"] = "Ctrl+Space";
      main = pair_of("Ctrl+Space");
    }
    if (pharmacy == pair_of("Ctrl+Alt+P") && main != pair_of("Alt+Space"))
      record["pharmacy_hotkey"] = "Alt+Space";
  }
  // Marks the move as done, so someone who later picks Ctrl+Alt+T again keeps it.
  record["hotkey_defaults"] = 2;
  record["domain"] = "clinical";
}

// Tests presence, not content: a member stored as null stays null and is left to the checks that
// follow.
void complete(Json& record, const char* key, const Json& value) {
  if (!record.contains(key)) record[key] = value;
}

}  // namespace

std::filesystem::path SETTINGS() {
  return app_paths::config() / "desktop-settings.json";
}

const Json& DEFAULTS() {
  // Built once, on the first call. The input policy's members are merged in afterwards and win
  // over an equal name above.
  static const Json defaults = [] {
    Json record = {
        {"specialty", "internal-medicine"},
        {"language", "ko"},
        {"domain", "clinical"},
        {"hotkey", "Ctrl+Space"},
        {"pharmacy_hotkey", "Alt+Space"},
        {"hotkey_defaults", 2},
        {"excluded", Json::array()},
        {"phrases", Json::array()},
        {"enabled", false},
        {"role", "physician"},
        {"pharmacy_mode", "all"},
        {"pharmacy_language", "ko"},
        {"autocomplete_source", "both"},
    };
    for (const auto& [key, value] : input_policy::DEFAULTS().items())
      record[key] = value;
    return product_edition::constrain(record);
  }();
  return defaults;
}

Json validate_settings(const Json& value) {
  if (!value.is_object()) throw ValueError(kBadFormat);
  Json record = value;
  // Specialty, language and domain have no fallback here: a record lacking one of them is refused,
  // not completed.
  if (!is_profile_id(record) || !is_code_of(member_or(record, "language", Json()), LANGUAGES) ||
      !is_code_of(member_or(record, "domain", Json()), DOMAINS))
    throw ValueError(kBadFormat);

  check_hotkeys(record);
  record["excluded"] = client_terms::excluded_words(member_or(record, "excluded", Json::array()));
  record["phrases"] = personal_phrases::validate(member_or(record, "phrases", Json::array()));
  record["autocomplete_source"] = priority_terms::source_mode(record);

  complete(record, "enabled", false);
  complete(record, "role", "physician");
  complete(record, "pharmacy_mode", "product");
  // The stored role is tested before the edition's role replaces it.
  const Json& role = record["role"];
  // Both references are taken after their members were filled in and last read before the next
  // insertion into record. Keep it so when adding steps.
  const Json& mode = record["pharmacy_mode"];
  if ((role != "physician" && role != "pharmacist") || !mode.is_string() ||
      !client_terms::is_mode(mode.get_ref<const std::string&>()))
    throw ValueError("사용 모드 설정을 확인하세요.");
  // The stored mode is tested but not kept: an unknown one is refused above, and each accepted one
  // becomes "all".
  record["pharmacy_mode"] = "all";
  complete(record, "pharmacy_language", "ko");
  if (!is_code_of(record["pharmacy_language"], LANGUAGES))
    throw ValueError("약사용 입력 언어를 확인하세요.");
  if (!record["enabled"].is_boolean()) throw ValueError("실행 상태 설정을 확인하세요.");

  // The normalized options go back into record before the fixed scope values are set; the other
  // way round they could overwrite those.
  const Json options = input_policy::normalize_options(record);
  for (const auto& [key, option] : options.items())
    record[key] = option;
  // This edition keeps no excluded words or scope lists; they were still tested above.
  record["excluded"] = Json::array();
  record["app_scope"] = "all";
  record["app_list"] = Json::array();
  record["field_scope"] = "all";
  record["field_list"] = Json::array();

  Json result = Json::object();
  for (const auto& [key, unused] : DEFAULTS().items())
    result[key] = record[key];
  return product_edition::constrain(result);
}

}  // namespace velmora::desktop_app
