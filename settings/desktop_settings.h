#pragma once
// The settings record (desktop-settings.json): its members, defaults and
// validation, the file that holds it, and the record a mode hotkey produces.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "dictionary/client_terms.h"
#include "foundation/json.h"

namespace velmora::desktop_app {

// CONFIG / "desktop-settings.json", the default settings file.
std::filesystem::path SETTINGS();

// The 23 members with their defaults, in the order of every validated record and
// of the file; "role" is the edition's role when it pins one. Callers take copies.
const Json& DEFAULTS();

// Korean label shown in the settings forms -> stored code.
struct Label {
  std::string_view label;
  std::string_view code;
};
extern const std::array<Label, 3> LANGUAGES;
extern const std::array<Label, 2> DOMAINS;
// The pharmacist term categories are the dictionary's own table.
inline constexpr const auto& PHARMACY_MODES = client_terms::MODES;

// A new, complete and clean record from anything decoded from JSON; value is
// never changed. Refusals are ValueError with one Korean sentence; a failure to
// load the specialty profiles passes through unchanged.
Json validate_settings(const Json& value);

// The validated file, or the first-run record (not written) when nothing
// exists at path. OsError for file problems, ValueError for bad bytes, bad JSON
// or a refused record.
Json read_settings(const std::filesystem::path& path = SETTINGS());

// Writes exactly value (no validation) to "<name>.tmp" beside path, flushed to
// disk, then renames it over path. OsError on failure; path is then unchanged.
// Two writes of one file must not run at once: they share the temporary file.
void write_settings(const Json& value, const std::filesystem::path& path = SETTINGS());

// The record after a mode hotkey (role: nullopt for the general key, or the mode's
// role) or a mode choice (toggle_same false). enabled is the caller's view of the
// engine. ValueError "의사용 또는 약사용을 선택하세요." for any other role.
Json toggled_settings(const Json& settings, bool enabled,
                      const std::optional<std::string>& role = std::nullopt,
                      bool toggle_same = true);
// The same rule for an edition pinned to edition_role ("" for both roles).
Json toggled_settings(const Json& settings, bool enabled, const std::optional<std::string>& role,
                      bool toggle_same, const std::string& edition_role);

}  // namespace velmora::desktop_app
