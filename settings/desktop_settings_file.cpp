#include <system_error>

#include "foundation/errors.h"
#include "foundation/json_file.h"
#include "foundation/platform/path_text.h"
#include "foundation/product_edition.h"
#include "foundation/secure_crypto.h"
#include "phrases/personal_phrases.h"
#include "settings/desktop_settings.h"

namespace velmora::desktop_app {
namespace {

namespace fs = std::filesystem;

// Far above any record validation accepts (500 phrases of 1000 characters, 1000
// excluded words, even written with \u escapes), so only a stray file is refused.
constexpr std::size_t kMaxBytes = 16 * 1024 * 1024;

Json first_run_record() {
  Json record = DEFAULTS();
  record["excluded"] = Json::array();
  record["phrases"] = personal_phrases::EXAMPLES;
  return record;
}

}  // namespace

Json read_settings(const fs::path& path) {
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return first_run_record();  // also ENOTDIR
  if (ec) throw_os_error(platform::path_text(path), ec.value());

  json::FileReadOptions options;
  options.maximum = kMaxBytes;
  options.not_utf8 = "'utf-8' codec can't decode the settings file";
  // The file is plain UTF-8: a byte-order mark is a fault, not an encoding hint.
  return validate_settings(json::read_file(path, options));
}

void write_settings(const Json& value, const fs::path& path) {
  const std::string text = json::dump_indented(value);
  // A fresh temporary name, created exclusively beside the file: a link planted at
  // a predictable name cannot redirect the write, and a failed write leaves the
  // settings file as it was.
  secure_crypto::atomic_write(path, text);
}

Json toggled_settings(const Json& settings, bool enabled, const std::optional<std::string>& role,
                      bool toggle_same) {
  return toggled_settings(settings, enabled, role, toggle_same, std::string(product_edition::ROLE));
}

Json toggled_settings(const Json& settings, bool enabled, const std::optional<std::string>& role,
                      bool toggle_same, const std::string& edition_role) {
  if (role && *role != "physician" && *role != "pharmacist")
    throw ValueError("의사용 또는 약사용을 선택하세요.");
  std::optional<std::string> chosen = role;
  Json result = settings;
  if (!edition_role.empty()) {
    if (chosen) chosen = edition_role;
    result = product_edition::constrain(settings, edition_role);
  }
  const bool same =
      !chosen || (toggle_same && result.contains("role") && result["role"] == *chosen);
  if (chosen) result["role"] = *chosen;
  result["enabled"] = same ? !enabled : true;
  return result;
}

}  // namespace velmora::desktop_app
