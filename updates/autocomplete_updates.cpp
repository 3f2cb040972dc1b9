// The dictionary updater proper.
#include "updates/autocomplete_updates.h"

#include <openssl/rand.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <thread>

#include "dictionary/autocomplete_store.h"
#include "foundation/errors.h"
#include "foundation/file_io.h"
#include "foundation/platform/file.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"
#include "foundation/platform/thread_name.h"
#include "foundation/secure_crypto.h"
#include "updates/cache_maintenance.h"
#include "updates/file_errors.h"

namespace velmora::autocomplete_updates {
namespace fs = std::filesystem;
namespace {

// Brings the active dictionary data set up to date, on a direct call or from a background thread.
// update() takes this process's mutex first and the state folder's file lock second, and gives up
// with false when either is busy. With both held, it tries a newer set already on disk, then
// compares the fetched manifest with the active set. A newer set is written under a temporary
// name, validated, renamed and activated, and only then are old files pruned. start_check() runs
// the same work on a thread and leaves its outcome as a short text that the caller polls.
std::mutex& update_lock() {
  static std::mutex lock;  // UPDATE_LOCK: only ever tried, never waited for
  return lock;
}

std::int64_t sequence_of(const Json& payload) {
  return payload["sequence"].get<std::int64_t>();
}

std::unique_ptr<update_service::Response> open(const UpdateOptions& options,
                                               const std::string& url) {
  return options.opener ? options.opener(url) : update_service::open_update(url);
}

// A ".part" name of 64 lower-case hex digits, so a crash's leftover matches
// the pruning pattern and goes after the grace period.
fs::path part_name(const fs::path& folder) {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw OsError("random source unavailable");
  static const char digits[] = "0123456789abcdef";
  std::string name;
  // Each byte gives two digits, high half first, so 0xAF becomes "af" and 32 bytes make the 64
  // digits that data_file_name() in the cache maintenance expects.
  for (unsigned char b : bytes) {
    name.push_back(digits[b >> 4]);
    name.push_back(digits[b & 15]);
  }
  return folder / platform::to_path(name + ".part");
}

// Cleans up on both ways out: after an exception it deletes the partial download, after a
// successful rename the path no longer exists and the removal does nothing. The error_code form
// keeps the destructor from throwing during unwinding.
struct RemoveOnExit {
  fs::path path;
  ~RemoveOnExit() {
    std::error_code ignored;
    fs::remove(path, ignored);
  }
};

// Step 1: a newer data set that another process activated on disk.
bool adopt_from_disk(const fs::path& state) {
  try {
    const std::string raw =
        file_io::read_file(state / "active-data.json", secure_crypto::MAX_ENVELOPE_BYTES);
    autocomplete_store::DataSet set = autocomplete_store::snapshot(raw, state / "data");
    auto active = autocomplete_store::current();
    // Only a strictly higher sequence is adopted: with 7 active, 8 on disk is activated and 7 is
    // not. Without an active set nothing is adopted here, and the manifest decides.
    if (active && sequence_of(set.payload) > sequence_of(active->payload))
      return autocomplete_store::activate(raw, state);
  } catch (const OsError&) {
  } catch (const ValueError&) {
  } catch (const DatabaseError&) {
  }
  // An unreadable or invalid set on disk is no failure of the update; the caller goes on to the
  // manifest.
  return false;
}

void download_to(const fs::path& temporary, const Json& record, const UpdateOptions& options) {
  const std::int64_t size = record["file"]["size"].get<std::int64_t>();
  platform::File file(temporary, {platform::Access::write, platform::Creation::create_new, false});
  auto response = open(options, data_url(sequence_of(record)));
  std::int64_t total = 0;
  for (;;) {
    std::string piece = response->read(update_service::PIECE);
    if (piece.empty()) break;
    total += static_cast<std::int64_t>(piece.size());
    // Checked before the write, so the file cannot grow past the size in the manifest. A body that
    // ends early passes this loop and is left to validate_file() in the caller.
    if (total > size) throw ValueError("자동완성 다운로드 크기가 일치하지 않습니다.");
    file.write_all(piece);
  }
  // Contents are flushed before the caller renames the file, so the final name is not given to
  // data still waiting to be written.
  file.flush_to_disk();
}

// False means "download it": a missing file and one that fails validation are treated alike. Other
// exception types pass through to the caller.
bool present_and_valid(const fs::path& target, const Json& record) {
  if (!fs::exists(platform::link_status(target))) return false;
  try {
    autocomplete_store::validate_file(target, record);
    return true;
  } catch (const OsError&) {
  } catch (const ValueError&) {
  }
  return false;
}

bool update_locked(const fs::path& state, const UpdateOptions& options) {
  // Runs before the manifest comparison, so that a set adopted here counts as active and is not
  // downloaded again.
  bool changed = adopt_from_disk(state);
  std::string raw;
  {
    auto response = open(options, manifest_url());
    // Asks for one byte over the limit so that an oversized manifest shows itself: 65536 bytes
    // pass, 65537 are refused below.
    raw = response->read(MAX_MANIFEST + 1);
  }
  if (raw.size() > MAX_MANIFEST) throw ValueError("자동완성 업데이트 정보가 너무 큽니다.");
  const Json record = autocomplete_store::manifest(raw);
  {
    // The store's lock covers just this comparison and is released before the download, so users
    // of the store do not wait for the network.
    std::lock_guard<std::recursive_mutex> hold(autocomplete_store::lock());
    auto active = autocomplete_store::current();
    if (active && sequence_of(record) <= sequence_of(active->payload)) return changed;
  }
  const fs::path data = state / "data";
  fs::create_directories(data);
  const std::string file_name = record["file"]["sha256"].get<std::string>() + ".cdb";
  const fs::path target = data / platform::to_path(file_name);
  // The file is named after its digest, so a valid copy left by an earlier run can be activated
  // without a download.
  if (!present_and_valid(target, record)) {
    const std::int64_t size = record["file"]["size"].get<std::int64_t>();
    const std::uintmax_t available =
        options.space ? options.space(data) : update_service::free_space(data);
    if (available < static_cast<std::uintmax_t>(size) + update_service::SPACE_MARGIN)
      throw OsError("자동완성 업데이트를 저장할 공간이 부족합니다.");
    RemoveOnExit cleanup{part_name(data)};
    download_to(cleanup.path, record, options);
    // Both validations work on the temporary file; if either throws, the target has not been
    // touched and the cleanup removes the download.
    autocomplete_store::validate_file(cleanup.path, record);
    autocomplete_store::validate_database(cleanup.path, record, true);
    // Looks again because a valid target may have appeared during the download. A damaged one is
    // replaced by the rename.
    if (!present_and_valid(target, record)) fs::rename(cleanup.path, target);
  }
  changed = autocomplete_store::activate(raw, state);
  if (!changed) return changed;
  // Pruning must spare the new set and the previous one. If the previous manifest cannot be read,
  // only the new name is protected, besides files still within the grace period.
  std::set<std::string> keep{file_name};
  try {
    const Json previous = autocomplete_store::manifest(
        file_io::read_file(state / "previous-data.json", secure_crypto::MAX_ENVELOPE_BYTES));
    keep.insert(previous["file"]["sha256"].get<std::string>() + ".cdb");
  } catch (const OsError&) {
  } catch (const ValueError&) {
  }
  cache_maintenance::prune_data(data, keep);
  return changed;
}

}  // namespace

std::string manifest_url() {
  return update_service::release_base() + "/releases/download/" + std::string(CHANNEL_TAG) +
         "/autocomplete-data.json";
}

// The manifest sits under one fixed tag, while each data set has its own: sequence 12 is fetched
// from "pharmacist-autocomplete-data-12".
std::string data_url(std::int64_t sequence) {
  return update_service::release_base() + "/releases/download/pharmacist-autocomplete-data-" +
         std::to_string(sequence) + "/autocomplete.cdb";
}

bool update(const UpdateOptions& options) {
  const fs::path state = options.state.empty() ? autocomplete_store::state_folder() : options.state;
  std::unique_lock<std::mutex> hold(update_lock(), std::try_to_lock);
  if (!hold.owns_lock()) return false;
  return file_errors::as_os_errors([&] {
    // Declared inside the lambda, so the file lock is released before the mutex, and a
    // filesystem_error raised while taking it also becomes an OsError.
    ProcessLock lock(state);
    if (!lock.held()) return false;
    return update_locked(state, options);
  });
}

struct CheckResult::State {
  std::mutex lock;
  std::string message;
};

CheckResult::CheckResult() : state_(std::make_shared<State>()) {}

// Reading empties the cell, so a poll sees a given result once and later polls get an empty
// string.
std::string CheckResult::take() {
  std::lock_guard<std::mutex> hold(state_->lock);
  return std::exchange(state_->message, std::string());
}

void CheckResult::put(std::string message) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->message = std::move(message);
}

std::shared_ptr<CheckResult> start_check(std::function<bool()> work) {
  auto result = std::make_shared<CheckResult>();
  if (!work) work = [] { return update(); };
  // The thread holds the cell by shared_ptr and is not waited for at exit.
  std::thread([result, work = std::move(work)] {
    // Linux keeps 15 bytes of a thread's name.
    platform::name_current_thread(THREAD_NAME);
    std::string message;
    try {
      // "current" stands for every false from the work, including an update() that found another
      // one running.
      message = work() ? "updated" : "current";
    } catch (...) {
      message = "offline";  // every failure becomes the "offline" status
    }
    result->put(message);
  }).detach();
  return result;
}

}  // namespace velmora::autocomplete_updates
