// The self-check's UI Automation and local-lookup steps.
#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>

#include "engine/inline_assist.h"
#include "foundation/errors.h"
#include "knowledge/knowledge_client_lookup.h"
#include "launcher/app/hybrid_launcher_check_steps.h"
#include "settings/desktop_settings.h"
#include "windows/desktop/text_target.h"

namespace velmora::hybrid_launcher::check_steps {
namespace {

const std::array<std::pair<const char*, const char*>, 2> QUERIES{{
    {"pharmacist", "아세트아미노펜"},
    {"pharmacist", "타이레놀"},
}};
const std::array<const char*, 3> LANGUAGES{"ko", "en", "both"};

// Stands in the knowledge client's term lookup while it lives, so a lookup
// path that tried to reach the server fails instead; the lookup that was
// there comes back however the scope is left.
class ServerGuard {
 public:
  ServerGuard()
      : held_(knowledge_client::replace_lookup([](const Json&, const Json&, int) -> Json {
          throw AssertionError("Autocomplete tried a server request");
        })) {}
  ~ServerGuard() { knowledge_client::replace_lookup(std::move(held_)); }
  ServerGuard(const ServerGuard&) = delete;
  ServerGuard& operator=(const ServerGuard&) = delete;

 private:
  knowledge_client::LookupFunction held_;
};

std::string last_component(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool automation() {
  // The client definitions are compiled in from their documented layouts;
  // binding the system's own type library by its full path is what proves
  // they answer on this system, and the text target does it first.
  desktop_win32::TextTarget target;
  if (!target.automation()) throw RuntimeError("Windows UI Automation initialization failed");
  if (last_component(target.api()) != "<memory>")
    throw RuntimeError("UI Automation used a prebuilt wrapper");
  return target.timeouts_set();
}

std::vector<double> local_lookups() {
  ServerGuard guard;
  std::vector<double> times;
  for (const auto& [role, query] : QUERIES) {
    for (const char* language : LANGUAGES) {
      const auto started = std::chrono::steady_clock::now();
      Json settings = desktop_app::DEFAULTS();
      settings["role"] = role;
      settings["language"] = language;
      settings["pharmacy_language"] = language;
      const auto [rows, failed] = inline_assist::Inline::lookup(query, "", settings);
      if (rows.empty() || !failed.empty())
        throw RuntimeError("Local autocomplete self-check failed");
      const std::chrono::duration<double, std::milli> spent =
          std::chrono::steady_clock::now() - started;
      times.push_back(std::round(spent.count() * 100.0) / 100.0);
    }
  }
  return times;
}

}  // namespace velmora::hybrid_launcher::check_steps
