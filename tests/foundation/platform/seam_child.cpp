/*
 * Carries out one request in a second process and answers through the exit code, so that a test
 * can see what another process sees. The request name is at index 2 and its operands follow; a
 * wrong name or operand count gives kBadRequest.
 */
#include "tests/foundation/platform/seam_child.h"

#include <chrono>
#include <thread>

#include "foundation/platform/byte_lock.h"
#include "foundation/platform/file.h"
#include "foundation/platform/named_mutex.h"
#include "foundation/platform/path_text.h"

namespace velmora::seam_test {

int child_main(const std::vector<std::string>& arguments) {
  if (arguments.size() < 3) return kBadRequest;
  const std::string& what = arguments[2];
  if (what == "echo" && arguments.size() >= 4) {
    // Each argument after the file, each followed by a zero byte.
    platform::File out(platform::to_path(arguments[3]),
                       {platform::Access::write, platform::Creation::truncate_or_create});
    for (std::size_t i = 4; i < arguments.size(); ++i) {
      out.write_all(arguments[i]);
      // The length is given because a view made from "\0" alone would be empty. The zero bytes
      // keep empty arguments apart: "a" and "" are written as a, zero, zero.
      out.write_all(std::string_view("\0", 1));
    }
    out.close();
    return kEchoed;
  }
  if (what == "mutex" && arguments.size() == 4) {
    // Opening comes first because create would make a missing mutex itself, and its absence could
    // no longer be seen.
    if (!platform::NamedMutex::open(arguments[3])) return kMutexAbsent;
    return platform::NamedMutex::create(arguments[3]).already_existed() ? kMutexHeld
                                                                        : kMutexNotShared;
  }
  if (what == "lock" && arguments.size() == 4) {
    // The file stays open until the answer is known; a lock taken here ends with this process at
    // the latest.
    platform::File file(platform::to_path(arguments[3]), {platform::Access::read_write});
    return platform::try_lock_range(file, 0, 1) ? kLockTaken : kLockRefused;
  }
  if (what == "exit" && arguments.size() == 4) return std::stoi(arguments[3]);
  if (what == "sleep" && arguments.size() == 4) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(arguments[3])));
    return 0;
  }
  return kBadRequest;
}

}  // namespace velmora::seam_test
