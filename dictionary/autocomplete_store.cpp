// Start-up selection and activation of dictionary data sets.
#include "dictionary/autocomplete_store.h"

#include <cerrno>

#include "foundation/app_paths.h"
#include "foundation/file_io.h"
#include "foundation/platform/path_text.h"
#include "foundation/secure_crypto.h"

namespace velmora::autocomplete_store {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<const DataSet>& current_slot() {
  static std::shared_ptr<const DataSet> slot;
  return slot;
}

std::int64_t sequence_of(const Json& payload) {
  return payload.at("sequence").get<std::int64_t>();
}

// A manifest's bytes, at most one byte past the envelope limit: a larger file is
// refused by the envelope check without being read whole.
std::string read_manifest(const fs::path& path) {
  return file_io::read_file(path, secure_crypto::MAX_ENVELOPE_BYTES);
}

void make_current(DataSet data_set) {
  std::lock_guard guard(lock());
  current_slot() = std::make_shared<const DataSet>(std::move(data_set));
}

}  // namespace

fs::path bundled_folder() {
  return app_paths::root() / "data";
}

fs::path state_folder() {
  return app_paths::config() / "autocomplete";
}

std::recursive_mutex& lock() {
  static std::recursive_mutex mutex;
  return mutex;
}

std::shared_ptr<const DataSet> current() {
  std::lock_guard guard(lock());
  return current_slot();
}

DataSet snapshot(std::string_view raw, const fs::path& directory, bool bundled) {
  Json payload = manifest(raw);
  fs::path path =
      bundled
          ? directory / "autocomplete.cdb"
          : directory / platform::to_path(payload["file"]["sha256"].get<std::string>() + ".cdb");
  validate_file(path, payload);
  return DataSet{std::move(payload), std::move(path)};
}

Json initialize(const fs::path& bundled, const fs::path& state) {
  fs::path b = bundled.empty() ? bundled_folder() : bundled;
  fs::path s = state.empty() ? state_folder() : state;
  // The starting data set must always be good, whatever the state folder holds.
  DataSet best = snapshot(read_manifest(b / "autocomplete-data.json"), b, true);
  for (const char* name : {"active-data.json", "previous-data.json"}) {
    try {
      DataSet candidate = snapshot(read_manifest(s / platform::to_path(name)), s / "data");
      // Equal sequences prefer the state folder's copy.
      if (sequence_of(candidate.payload) >= sequence_of(best.payload)) {
        validate_database(candidate.path, candidate.payload);
        best = std::move(candidate);
      }
    } catch (const OsError&) {
    } catch (const ValueError&) {
    } catch (const DatabaseError&) {
    }
  }
  validate_database(best.path, best.payload);
  Json payload = best.payload;
  make_current(std::move(best));
  return payload;
}

bool activate(std::string_view raw, const fs::path& state) {
  fs::path s = state.empty() ? state_folder() : state;
  // The long checks (hash, integrity) run before the lock: lookups go on meanwhile.
  DataSet fresh = snapshot(raw, s / "data");
  validate_database(fresh.path, fresh.payload, true);

  std::lock_guard guard(lock());
  const auto& active = current_slot();
  if (active && sequence_of(fresh.payload) <= sequence_of(active->payload)) return false;
  try {
    std::string old = read_manifest(s / "active-data.json");
    snapshot(old, s / "data");  // keep it only while its manifest and file are still good
    secure_crypto::atomic_write(s / "previous-data.json", old);
  } catch (const OsError&) {
  } catch (const ValueError&) {
  }
  secure_crypto::atomic_write(s / "active-data.json", raw);
  current_slot() = std::make_shared<const DataSet>(std::move(fresh));
  return true;
}

void reset_for_testing() {
  std::lock_guard guard(lock());
  current_slot().reset();
}

}  // namespace velmora::autocomplete_store
