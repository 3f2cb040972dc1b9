// update.lock: a lock on byte 0 owned by one open of the file, so another
// process (and another open of the file) sees the holder, and closing
// releases it.
#include "foundation/errors.h"
#include "foundation/platform/byte_lock.h"
#include "updates/autocomplete_updates.h"

namespace velmora::autocomplete_updates {

ProcessLock::ProcessLock(const std::filesystem::path& state) {
  std::filesystem::create_directories(state);
  file_ = platform::File(state / "update.lock", {platform::Access::read_write,
                                                 platform::Creation::open_or_create, true, true});
  if (file_.info().size == 0) file_.write_all("0");
  held_ = platform::try_lock_range(file_, 0, 1);
}

ProcessLock::~ProcessLock() noexcept(false) {
  if (!held_) return;
  try {
    platform::unlock_range(file_, 0, 1);
  } catch (const OsError&) {
    if (std::uncaught_exceptions() == 0) throw;
  }
}

}  // namespace velmora::autocomplete_updates
