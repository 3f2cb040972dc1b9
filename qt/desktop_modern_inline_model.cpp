/*
 * Turns the settings record and the candidate rows, both JSON, into texts, style sheets and
 * comparable values; no widget is touched here. Record fields pass through tolerant readers, so a
 * missing or wrongly typed one ends as an empty text, false or a default. The popup's present step
 * keeps the appearance and the row signature of earlier runs and compares them with fresh ones to
 * decide what can stay. Nothing here keeps state, so call order does not matter.
 */
#include "qt/desktop_modern_inline_model.h"

#include "engine/input_policy/input_policy.h"
#include "foundation/text.h"

namespace velmora::desktop_modern_inline {
namespace {

// Applies to the joined phrase lines alone; the shortcut and its arrow come on top.
constexpr std::size_t CAPTION_LIMIT = 140;

std::string text_of(const Json& record, const char* key) {
  if (!record.is_object()) return {};
  auto found = record.find(key);
  return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Only a JSON true counts; a 1 or the text "true" leaves the row an ordinary one.
bool personal(const Json& row) {
  if (!row.is_object()) return false;
  auto found = row.find("personal");
  return found != row.end() && found->is_boolean() && found->get<bool>();
}

std::string accept_hint(const std::string& key) {
  if (key == "enter") return "Enter로 확정";
  if (key == "tab-enter") return "Tab / Enter로 확정";
  if (key == "click") return "마우스로 후보 클릭";
  return "↑ ↓로 고른 뒤 Enter";
}

}  // namespace

const char* const POPUP_FRAME_RULE =
    "QFrame#inlinePopup { background: white; border: 1px solid #a9b1c6; border-radius: 12px; }";
// Setting a sheet replaces the widget's whole previous one, so present() appends this rule to the
// scaled sheet each time the font scale changes.
const char* const SCALED_POPUP_FRAME_RULE =
    "QFrame#inlinePopup { background:white; border:1px solid #8092b1; border-radius:12px; }";
const char* const INITIAL_FOOTER = "↑ ↓ 선택   Tab / Enter 입력   Esc 닫기";

// For a personal row with display "a\nb\nc" the caption body is "a / b…" and the detail counts all
// 3 lines, not just the two shown.
RowText row_text(const Json& row) {
  const std::string display = text_of(row, "display");
  if (!personal(row)) {
    RowText shown{display, std::nullopt};
    std::string category = text_of(row, "category");
    if (!category.empty()) shown.detail = category;
    return shown;
  }
  const std::vector<std::string> lines = text::splitlines(display);
  std::string joined;
  for (std::size_t i = 0; i < lines.size() && i < 2; ++i) {
    if (i > 0) joined += " / ";
    joined += lines[i];
  }
  std::string body = text::cut(joined, CAPTION_LIMIT);
  // The length is taken from joined, because body has already been cut and can no longer tell
  // whether something was lost.
  if (text::length(joined) > CAPTION_LIMIT || lines.size() > 2) body += "…";
  return RowText{text_of(row, "shortcut") + " → " + body,
                 "내 문장 · " + std::to_string(lines.size()) + "줄"};
}

// Any role other than "pharmacist", a missing one included, gives the doctor's heading.
std::string heading_text(const Json& settings, std::size_t rows) {
  const std::string who = text_of(settings, "role") == "pharmacist" ? "약사용" : "의사용";
  return who + " 자동완성 · " + std::to_string(rows) + "개";
}

std::string footer_text(const Json& settings, const std::string& options_error) {
  if (!options_error.empty()) return options_error;
  // This default matches no case in accept_hint, so it gets the final arrow-key hint, as an
  // unknown key does.
  std::string key = "selected-enter";
  if (settings.is_object() && settings.contains("accept_key") && settings["accept_key"].is_string())
    key = settings["accept_key"].get<std::string>();
  return accept_hint(key) + "   Esc 닫기 · 휠로 더 보기";
}

std::string highlight_style(bool selected) {
  return std::string("QPushButton { background: ") + (selected ? "#e3e7f1" : "white") +
         "; border: none; border-radius: 8px; padding: 0; }";
}

// A scale that is not an integer, such as null, a text or 112.5, counts as 100.
int Appearance::scale_percent() const {
  return font_scale.is_number_integer() ? font_scale.get<int>() : 100;
}

Appearance appearance(const Json& settings) {
  Appearance result;
  if (!settings.is_object()) return result;
  if (auto found = settings.find("popup_size"); found != settings.end()) result.size = *found;
  // Null and an empty array both leave the default empty array in place, so these compare equal to
  // a missing entry.
  if (auto found = settings.find("popup_dimensions");
      found != settings.end() && !found->is_null() && !found->empty())
    result.dimensions = *found;
  // The mere presence of popup_font_scale decides: a null there still hides font_scale, and
  // scale_percent() then gives 100.
  if (auto found = settings.find("popup_font_scale"); found != settings.end())
    result.font_scale = *found;
  else if (auto fallback = settings.find("font_scale"); fallback != settings.end())
    result.font_scale = *fallback;
  return result;
}

int font_step_index(int percent) {
  const auto& sizes = input_policy::FONT_SIZES;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (sizes[i].percent == percent) return static_cast<int>(i);
  }
  // The option rules admit only the table's steps; anything else acts as the default.
  return 4;
}

int controls_font_px(int percent) {
  // Halves go to the even neighbour: 110 gives 16.5 and so 16, while 130 gives 19.5 and so 20.
  return static_cast<int>(text::round_half_even(15.0 * percent / 100.0));
}

std::string controls_style(int px) {
  return "QPushButton { min-width:32px; max-width:32px; min-height:28px; max-height:28px; "
         "padding:0; border:1px solid transparent; border-radius:5px; background:transparent; "
         "color:#424b62; font-size:" +
         std::to_string(px) +
         "px; font-weight:700; }QPushButton:hover { background:#edeff4; border-color:#ccd1de; } "
         "QPushButton:pressed { background:#dce0eb; } QPushButton:disabled { color:#a5a9b3; }";
}

// Holds the same four fields that row_text() reads. A further field shown in a row must be added
// here too, or the old buttons stay on screen when only that field changes.
RowSignature row_signature(int font_scale, int text_width, const std::vector<Json>& rows) {
  RowSignature signature{font_scale, text_width, {}};
  signature.rows.reserve(rows.size());
  for (const Json& row : rows) {
    signature.rows.push_back(RowSignature::Row{text_of(row, "display"), text_of(row, "category"),
                                               text_of(row, "shortcut"), personal(row)});
  }
  return signature;
}

}  // namespace velmora::desktop_modern_inline
