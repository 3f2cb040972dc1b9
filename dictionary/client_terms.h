#pragma once
// The system's matching key, the user's excluded words and the specialty
// profiles. No state: every function may be called from any thread.
#include <array>
#include <string>
#include <string_view>

#include "foundation/json.h"

namespace velmora::client_terms {

// NFKC, full case folding, white-space runs collapsed to one U+0020, ends trimmed.
// Every comparison of typed or stored text with the system's text uses this form.
std::string normalized(std::string_view text);

// Canonical form of the settings member "excluded": distinct non-empty normalised
// entries in code-point order, as a new JSON array. ValueError
// "제외 단어는 200자 이하, 최대 1000개까지 등록할 수 있습니다." when the value is not
// a list of at most 1000 texts of at most 200 characters each.
Json excluded_words(const Json& values);

// The specialty profiles, each {"id", "name"}, in file order, read afresh on every
// call from assets/specialty-profiles.json (or the developer tree's copy).
Json profiles();

// Pharmacist term categories: the label shown to the user and the value kept in
// settings ("pharmacy_mode") and used to filter pharmacy lookups.
struct Mode {
  std::string_view label;
  std::string_view value;
};
extern const std::array<Mode, 9> MODES;

// True when value is one of the values of MODES.
bool is_mode(std::string_view value);

}  // namespace velmora::client_terms
