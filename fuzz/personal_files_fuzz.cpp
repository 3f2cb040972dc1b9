// The personal files: the settings file, the pharmacy preferences and the
// personal backup that carries both. The first byte chooses the file; a
// backup is taken either as it stands (mostly refused at its digest) or as a
// record whose digest the harness fills in, so the checks behind it get
// fuzzed too. What is accepted must be accepted again as it is written.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/secure_store.h"
#include "fuzz/scratch.h"
#include "pharmacy/pharmacy_workflow_preferences.h"
#include "phrases/personal_backup.h"
#include "settings/desktop_settings.h"

namespace {

using namespace velmora;
namespace fs = std::filesystem;

// The program folder holds the specialty profiles the settings check reads.
const fs::path& folder() {
  static const fs::path path = [] {
    const fs::path& root = fuzzing::scratch();
    fs::create_directories(root / "assets");
    std::ofstream(root / "assets" / "specialty-profiles.json")
        << R"([{"id": "internal-medicine", "name": "내과"}, {"id": "pediatrics", "name": "소아과"}])";
    app_paths::set_root_for_testing(root);
    return root;
  }();
  return path;
}

fs::path put(const std::string& name, std::string_view bytes) {
  fs::path path = folder() / name;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// A validated record is a fixed point of its check, also after the writer.
void settings_stable(const Json& record) {
  Json again = desktop_app::validate_settings(json::parse(json::dump_indented(record)));
  if (again != record) __builtin_trap();
}

void preferences_stable(const Json& record) {
  Json again = pharmacy_workflow::validate_preferences(json::parse(json::dump_indented(record)));
  if (again != record) __builtin_trap();
}

void backup(const fs::path& path) {
  personal_backup::Inspection found = personal_backup::inspect(path);
  found.summary.at("phrases").get<long long>();
  found.summary.at("favorites").get<long long>();
  settings_stable(found.files[personal_backup::FILES[0]]);
  if (found.files.contains(personal_backup::FILES[1]))
    preferences_stable(found.files[personal_backup::FILES[1]]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    switch (data[0] % 4) {
      case 0:
        settings_stable(desktop_app::read_settings(put("desktop-settings.json", rest)));
        break;
      case 1: {
        pharmacy_workflow::Preferences preferences(put("pharmacy-workspace.json", rest));
        if (preferences.error().empty()) preferences_stable(preferences.value());
        break;
      }
      case 2:
        backup(put("backup.json", rest));
        break;
      default: {
        Json record = json::parse(rest, {.maximum = personal_backup::MAX_BYTES});
        if (!record.is_object()) return 0;
        Json content = record;
        content.erase("sha256");
        record["sha256"] = secure_store::sha256_hex(personal_backup::canonical(content));
        backup(put("backup.json", json::dump_indented(record)));
      }
    }
  } catch (const ValueError&) {
    // The user's sentence; any other failure escapes the window's handlers.
  } catch (const OsError&) {
  }
  return 0;
}
