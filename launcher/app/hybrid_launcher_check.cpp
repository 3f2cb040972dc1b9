/*
 * Runs the self-check's steps in order inside a fresh temporary folder and builds the report once
 * they have passed. Steps tell failure by throwing, so control reaches the report without a status
 * being tested. The folder holds the dictionary, which must be set up before the lookups, and the
 * window step's files. It is removed on both the passing and the failing path before the result
 * goes out.
 */
#include "launcher/app/hybrid_launcher_check.h"

#include <exception>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "dictionary/autocomplete_store.h"
#include "foundation/errors.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"
#include "foundation/release_info.h"
#include "knowledge/knowledge_client_settings.h"
#include "launcher/app/hybrid_launcher_check_steps.h"

namespace velmora::hybrid_launcher {
namespace {

namespace fs = std::filesystem;

// A new folder of the system's temporary-files folder whose name begins with
// prefix, open to this user only.
fs::path make_temporary_folder(const std::string& prefix) {
  const fs::path base = fs::temp_directory_path();
  std::random_device random;
  std::uniform_int_distribution<int> digit(0, 35);
  // 26 letters and 10 digits make 36 characters, matching the inclusive range 0 to 35 of digit.
  const char* const letters = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 12; ++i)
      name += letters[digit(random)];
    std::error_code ec;
    // create_directory returns false with ec clear when a directory of that name already exists.
    // That case draws a new name, up to 100 times; a real error, such as a base that cannot be
    // written, throws below at once.
    if (fs::create_directory(base / platform::to_path(name), ec)) {
      fs::permissions(base / platform::to_path(name), fs::perms::owner_all,
                      fs::perm_options::replace);
      return base / platform::to_path(name);
    }
    if (ec)
      throw OsError(
          ec.message() + ": '" + platform::path_text(base / platform::to_path(name)) + "'",
          ec.value());
  }
  throw OsError("no free temporary folder name in '" + platform::path_text(base) + "'");
}

void remove_folder(const fs::path& folder, const FolderRemover& remove) {
  std::error_code ec;
  if (remove)
    remove(folder, ec);
  else
    platform::remove_tree(folder, ec);
  if (ec) throw OsError(ec.message() + ": '" + platform::path_text(folder) + "'", ec.value());
}

}  // namespace

Json check(bool online, const FolderRemover& remove) {
  // Runs before the folder exists, so a failure here leaves nothing to remove. The returned flag
  // is not part of the report.
  check_steps::automation();

  const fs::path folder = make_temporary_folder("velmora-hybrid-self-check-");
  Json manifest;
  std::vector<double> lookup_ms;
  check_steps::WindowRecords records;
  try {
    manifest = autocomplete_store::initialize({}, folder / "dictionary");
    lookup_ms = check_steps::local_lookups();
    records = check_steps::window(folder, online);
  } catch (...) {
    // The first failure is the one reported; the folder goes all the same.
    try {
      remove_folder(folder, remove);
    } catch (const OsError&) {
    }
    // The inner handler has ended, so this passes on the step's own failure, not the one from the
    // removal.
    throw;
  }
  // Outside the try block, so a failed removal reaches the caller and is not answered by a second
  // attempt.
  remove_folder(folder, remove);

  Json report = Json::object();
  report["ok"] = true;
  report["version"] = std::string(release_info::VERSION);
  report["mode"] = "hybrid";
  report["role"] = "pharmacist";
  report["data_sequence"] = manifest.at("sequence");
  report["counts"] = manifest.at("counts");
  report["autocomplete_network_calls"] = 0;
  report["lookup_ms"] = lookup_ms;
  report["ui_checked"] = true;
  report["com_dynamic_imports_checked"] = true;
  report["uia_initialized"] = true;
  report["uia_wrapper_in_memory"] = true;
  report["excel_import_check"] = records.excel_import_check;
  report["remote_reference_transport_enabled"] = knowledge_client::enabled();
  report["minimal_pages_checked"] = true;
  report["phrase_examples_checked"] = true;
  report["online_reference_check"] = records.online_reference_check;
  return report;
}

}  // namespace velmora::hybrid_launcher
