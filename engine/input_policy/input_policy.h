#pragma once
// The ten autocomplete options of the settings record and the small rules the
// engine asks at run time. Pure: no state, no files, no threads.
#include <array>
#include <string_view>

#include "foundation/json.h"

namespace velmora::input_policy {

struct FontSize {
  std::string_view label;  // "1단계" … "10단계"
  int percent;
};

struct PopupSize {
  std::string_view label;
  std::string_view key;
  int width;  // pixels
  int rows;   // candidate rows the popup is sized for
};

// Text size steps: 80 to 120 in steps of 5, then 130.
extern const std::array<FontSize, 10> FONT_SIZES;
// Popup presets; the third ("medium") is the fallback.
extern const std::array<PopupSize, 5> POPUP_SIZES;

// The ten option keys with their defaults, in the order every options record keeps.
// Built on first use; callers take copies.
const Json& DEFAULTS();

// A new record of exactly the ten options, taken from value or defaulted; value is
// never changed. The first fault ends the call with a ValueError whose sentence
// the settings page shows.
Json normalize_options(const Json& value);

// May autocomplete run for this process name or automation id? entries is the
// stored (trimmed, case-folded) list of the matching scope.
bool permits(std::string_view identity, std::string_view scope, const Json& entries);

// False for an empty query or one that is only a number or a dose ("500mg",
// "1/2정"); such text is not worth a lookup.
bool textual_query(std::string_view query);

// Does key vk accept the highlighted candidate under accept mode `mode`?
// Runs inside the keyboard hook: plain comparisons, no allocation.
bool accepts(std::string_view mode, int vk, bool selected = false) noexcept;

}  // namespace velmora::input_policy
