#pragma once
// The dictionary updater: adopts a newer data set another process activated,
// fetches the signed dictionary manifest and, when it names a newer set,
// downloads, proves, installs and activates it. At most one update runs, in
// this process and across processes sharing the state folder.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/platform/file.h"
#include "foundation/workers.h"
#include "updates/update_service.h"

namespace velmora::autocomplete_updates {

inline constexpr std::string_view CHANNEL_TAG = "pharmacist-autocomplete-current";
inline constexpr std::size_t MAX_MANIFEST = 65536;
inline constexpr const char* THREAD_NAME = "autocomplete-update";

// MANIFEST_URL: the channel's autocomplete-data.json on the release-file host.
std::string manifest_url();
// The database file of one published data set.
std::string data_url(std::int64_t sequence);

struct UpdateOptions {
  std::filesystem::path state;      // empty: autocomplete_store::state_folder()
  update_service::Opener opener;    // empty: update_service::open_update
  update_service::FreeSpace space;  // empty: update_service::free_space
};
// True when the active data set changed during the call; false when nothing
// changed, also when another update held either lock. Failures propagate after
// both locks are released.
bool update(const UpdateOptions& options = {});

// The cross-process one-byte lock on state/update.lock, taken without waiting.
class ProcessLock {
 public:
  explicit ProcessLock(const std::filesystem::path& state);
  ~ProcessLock() noexcept(false);
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;
  bool held() const { return held_; }

 private:
  platform::File file_;
  bool held_ = false;
};

// The one result of a background check: "updated", "current" or "offline",
// empty until the worker has finished. It owns the worker: when the last
// holder lets it go (the poll that read it, or the closed window's timers),
// the worker is stopped (a transfer gives up at once) and waited for within
// a bound, so none outlives the program's window.
class CheckResult {
 public:
  CheckResult();
  std::string take();
  void put(std::string message);

 private:
  friend std::shared_ptr<CheckResult> start_check(std::function<bool()> work);
  struct State;
  std::shared_ptr<State> state_;
  workers::Group thread_{THREAD_NAME};
};
// Starts the "autocomplete-update" thread running work (update() by default).
// The UI side polls the returned cell.
std::shared_ptr<CheckResult> start_check(std::function<bool()> work = {});

}  // namespace velmora::autocomplete_updates
