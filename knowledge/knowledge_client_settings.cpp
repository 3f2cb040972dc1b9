/*
 * Decides afresh on each call which service address applies and whether autocomplete is local.
 * settings() and local_autocomplete() take the test override if one is set, else the build
 * constant, and pass it to their _for functions, which hold the rules. enabled() judges the record
 * that settings() returns. The mutex guards only the two overrides.
 */
#include "knowledge/knowledge_client_settings.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/file_io.h"
#include "foundation/text.h"

namespace velmora::knowledge_client {

constinit const std::string_view PINNED_SERVICE_URL = VELMORA_SERVICE_URL;
constinit const bool PINNED_LOCAL_AUTOCOMPLETE = VELMORA_LOCAL_AUTOCOMPLETE;

namespace {

std::mutex test_mutex;
std::optional<std::string> pinned_override;
std::optional<bool> pinned_local_override;

}  // namespace

Json settings_for(std::string_view pinned_url) {
  // A pinned address wins over the environment and the file, neither of which is then read.
  if (!pinned_url.empty()) return Json{{"mode", "server"}, {"url", std::string(pinned_url)}};
  if (app_paths::development()) {
    std::string url = app_paths::development_env("VELMORA_SERVER_URL");
    if (!url.empty()) return Json{{"mode", "server"}, {"url", url}};
  }
  std::filesystem::path file = app_paths::root() / "assets" / "knowledge-service.json";
  std::error_code ec;
  // An error while looking counts as a missing file and gives {}, but a file that is found and is
  // not valid UTF-8 throws.
  if (std::filesystem::exists(file, ec)) {
    // The file is ours: no size cap, any member; it must be UTF-8 JSON.
    std::string raw = file_io::read_file(file);
    if (!text::valid_utf8(raw)) throw ValueError("knowledge-service.json is not UTF-8 text");
    json::ReadOptions options;
    options.maximum = raw.size();
    options.reject_duplicates = false;
    options.detect_encoding = false;
    return json::parse(raw, options);
  }
  return Json::object();
}

Json settings() {
  std::optional<std::string> pinned;
  {
    std::lock_guard lock(test_mutex);
    pinned = pinned_override;
  }
  // The view points into the local copy, which outlives the call, so the override may change
  // meanwhile.
  return settings_for(pinned ? std::string_view(*pinned) : PINNED_SERVICE_URL);
}

bool enabled() {
  Json s = settings();
  if (!s.is_object()) return false;
  auto it = s.find("mode");
  return it != s.end() && it->is_string() && it->get<std::string>() == "server";
}

bool local_autocomplete_for(bool pinned) {
  if (pinned) return true;
  if (!app_paths::development()) return false;
  return app_paths::development_env("VELMORA_LOCAL_AUTOCOMPLETE") == "1";
}

bool local_autocomplete() {
  std::optional<bool> pinned;
  {
    std::lock_guard lock(test_mutex);
    pinned = pinned_local_override;
  }
  return local_autocomplete_for(pinned.value_or(PINNED_LOCAL_AUTOCOMPLETE));
}

// An empty string overrides too and means not pinned; nullopt brings the build constant back.
void set_pinned_url_for_testing(std::optional<std::string> url) {
  std::lock_guard lock(test_mutex);
  pinned_override = std::move(url);
}

void set_pinned_local_autocomplete_for_testing(std::optional<bool> pinned) {
  std::lock_guard lock(test_mutex);
  pinned_local_override = pinned;
}

}  // namespace velmora::knowledge_client
