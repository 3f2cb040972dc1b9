/*
 * Answers where files live and whether developer mode is on, mostly from one State shared by the
 * process. Values are worked out on first request under its mutex and then kept; the test setters
 * overwrite the same fields. The mutex is not recursive, so a function that needs another locking
 * function calls it before taking the lock or after releasing it. dictionary_path builds on this:
 * in developer mode it asks for the active generation, which in turn depends on dev_data.
 */
#include "foundation/app_paths.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <regex>

#include "foundation/errors.h"
#include "foundation/file_io.h"
#include "foundation/json.h"
#include "foundation/platform/folders.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"
#include "foundation/product_edition.h"
#include "foundation/project_paths.h"

namespace velmora::app_paths {
namespace {

namespace fs = std::filesystem;

struct State {
  std::mutex lock;
  std::optional<fs::path> root, config, dev_data;
  std::optional<bool> development;
  std::optional<fs::path> generation;  // kept after the first success
};

State& state() {
  static State s;
  return s;
}

fs::path executable_folder() {
  fs::path exe = platform::executable_path();
  // When the platform gives no executable path, the current working folder stands in for it.
  return exe.empty() ? fs::current_path() : exe.parent_path();
}

bool read_development() {
  // A packaged build never enters developer mode, whatever the environment holds.
  if (VELMORA_PACKAGED) return false;
  const char* flag = std::getenv("VELMORA_DEV");
  return flag != nullptr && std::string(flag) == "1";
}

bool is_regular(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

fs::path root() {
  State& s = state();
  std::lock_guard guard(s.lock);
  if (!s.root) s.root = executable_folder();
  return *s.root;
}

bool development() {
  State& s = state();
  std::lock_guard guard(s.lock);
  if (!s.development) s.development = read_development();
  return *s.development;
}

std::string config_name(const std::string& role, bool dev) {
  if (!role.empty()) return "velmora-" + role + (dev ? "-development" : "");
  return dev ? "velmora-development" : "velmora";
}

fs::path config() {
  // Must come before the lock: development() takes the same mutex and would deadlock.
  bool dev = development();
  State& s = state();
  std::lock_guard guard(s.lock);
  if (!s.config)
    s.config = platform::home_folder() / ".config" /
               platform::to_path(config_name(std::string(product_edition::ROLE), dev));
  return *s.config;
}

fs::path dev_data() {
  State& s = state();
  {
    std::lock_guard guard(s.lock);
    // Only a folder set through the test setter is stored here; otherwise project_paths is asked
    // on each call, outside the lock.
    if (s.dev_data) return *s.dev_data;
  }
  return project_paths::paths().developer_data;
}

fs::path build_dir() {
  return project_paths::paths().build_dir;
}

std::string development_env(const char* name) {
  if (!development()) return {};
  const char* value = std::getenv(name);
  return value ? value : "";
}

fs::path development_dictionary_generation() {
  State& s = state();
  {
    std::lock_guard guard(s.lock);
    if (s.generation) return *s.generation;
  }
  fs::path data = dev_data();
  fs::path selection = data / "active-vocabulary.json";
  std::error_code ec;
  // Without a selection file the data folder itself serves as the generation. This result is not
  // kept, so a selection file created later is noticed on the next call.
  if (!fs::exists(selection, ec)) return data;
  std::string raw = file_io::read_file(selection, 4096);
  if (raw.size() > 4096) throw ValueError("개발 사전 선택 파일을 확인하세요.");
  json::ReadOptions options;
  options.maximum = 4096;
  options.reject_duplicates = false;
  Json document = json::parse(raw, options);
  static const std::regex pattern("vocab-[0-9]{8}-[0-9]{6}-[a-f0-9]{6}");
  const Json* generation = nullptr;
  // Points into document, which must stay alive until the name has been used below.
  if (document.is_object() && document.contains("generation")) generation = &document["generation"];
  if (!generation || !generation->is_string() ||
      !std::regex_match(generation->get_ref<const std::string&>(), pattern))
    throw ValueError("개발 사전 이름을 확인하세요.");
  fs::path base = platform::weakly_canonical_path(fs::absolute(data / "vocabulary-generations"));
  fs::path folder =
      platform::weakly_canonical_path(base / platform::to_path(generation->get<std::string>()));
  // With both paths made canonical, the generation must still lie directly below base, and its
  // three files must exist, before it is accepted.
  if (folder.parent_path() != base || !is_regular(folder / "physician.sqlite3") ||
      !is_regular(folder / "pharmacy.sqlite3") || !is_regular(folder / "report.json"))
    throw ValueError("준비된 개발 사전을 찾을 수 없습니다.");
  // The lock was free during the work, so two threads may both get here; each stores the folder it
  // found.
  std::lock_guard guard(s.lock);
  s.generation = folder;
  return folder;
}

fs::path dictionary_path(const std::string& kind, const fs::path& original) {
  if (!development()) return original;
  // Checked because kind becomes part of a file name. Outside developer mode kind is not looked at
  // and original comes back unchanged.
  if (kind != "physician" && kind != "pharmacy") throw ValueError("Unknown dictionary kind");
  fs::path path = development_dictionary_generation() / platform::to_path(kind + ".sqlite3");
  std::error_code ec;
  if (fs::exists(path, ec)) return path;
  throw FileNotFoundError("개발 자료를 먼저 준비하세요: developer_data");
}

std::optional<fs::path> set_config_for_testing(std::optional<fs::path> config) {
  std::lock_guard guard(state().lock);
  // The swap leaves the previous override in the parameter, which is then returned so that a test
  // can put it back.
  std::swap(state().config, config);
  return config;
}

void set_root_for_testing(const fs::path& root) {
  std::lock_guard guard(state().lock);
  state().root = root;
}

void set_development_for_testing(std::optional<bool> development, const fs::path& dev_data) {
  std::lock_guard guard(state().lock);
  state().development = development;
  // The kept generation was found under the former data folder, so it must be looked up again.
  state().generation.reset();
  if (dev_data.empty())
    state().dev_data.reset();
  else
    state().dev_data = dev_data;
}

}  // namespace velmora::app_paths
