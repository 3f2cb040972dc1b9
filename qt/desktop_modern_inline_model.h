#pragma once
// What the candidate popup shows, apart from the widgets that show it: row
// captions and detail lines, heading and key hint, the font-step buttons'
// look, and the two keys that let present() skip work it already did (the
// anchor, which decides whether a dragged size still applies, and the row
// signature, which decides whether the row buttons must be rebuilt).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json.h"
#include "windows/desktop/geometry.h"

namespace velmora::desktop_modern_inline {

// The texts of one row button: a caption and an optional muted second line.
struct RowText {
  std::string caption;
  std::optional<std::string> detail;
  bool operator==(const RowText&) const = default;
};

// A personal phrase shows "shortcut → first two lines" (140 code points at
// most, "…" when cut or longer) and "내 문장 · N줄"; any other row its
// display text and, when it has one, its category.
RowText row_text(const Json& row);

// "약사용 자동완성 · 3개" (all rows count, not only the visible ones).
std::string heading_text(const Json& settings, std::size_t rows);

// The footer: a failed save's message while there is one, else the hint of
// the accept key.
std::string footer_text(const Json& settings, const std::string& options_error);

// The row button's sheet, highlighted or plain.
std::string highlight_style(bool selected);
// What the popup's own rule adds after the application sheet.
extern const char* const POPUP_FRAME_RULE;
extern const char* const SCALED_POPUP_FRAME_RULE;
extern const char* const INITIAL_FOOTER;

// The popup's size choice, custom size and font scale as a settings record
// holds them; two appearances compare equal when the popup would look the same.
struct Appearance {
  Json size;                        // popup_size, null when missing
  Json dimensions = Json::array();  // popup_dimensions, empty when missing, null or empty
  Json font_scale = 100;            // popup_font_scale, else font_scale, else 100
  bool operator==(const Appearance&) const = default;
  int scale_percent() const;
};
Appearance appearance(const Json& settings);

// Index of the FONT_SIZES step with this percentage (the default step when none).
int font_step_index(int percent);
// Pixel size of the font-step buttons' letters: 15 px at 100 %, rounded half to even.
int controls_font_px(int percent);
std::string controls_style(int px);

// Everything that, when it changes, makes a dragged size no longer apply.
struct AnchorKey {
  const void* engine = nullptr;
  std::int64_t rows = 0;  // generation of the engine's row sequence
  const void* hwnd = nullptr;
  desktop_win32::Rect caret;
  desktop_win32::Rect work;
  double scale = 1.0;
  bool operator==(const AnchorKey&) const = default;
};

// What the row buttons on screen show; equal signatures need no rebuild.
struct RowSignature {
  struct Row {
    std::string display;
    std::string category;
    std::string shortcut;
    bool personal = false;
    bool operator==(const Row&) const = default;
  };
  int font_scale = 0;
  int text_width = 0;
  std::vector<Row> rows;
  bool operator==(const RowSignature&) const = default;
};
RowSignature row_signature(int font_scale, int text_width, const std::vector<Json>& rows);

}  // namespace velmora::desktop_modern_inline
