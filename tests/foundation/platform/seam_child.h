#pragma once
// The seam tests start their own program again as a second process; these
// are the things that second process does.
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::seam_test {

inline constexpr const char* kChildFlag = "--seam-child";

// Exit codes the child answers with.
enum ChildAnswer {
  kEchoed = 0,
  kMutexHeld = 10,
  kMutexAbsent = 11,
  kMutexNotShared = 12,
  kLockTaken = 20,
  kLockRefused = 21,
  kBadRequest = 99,
};

// arguments as the child sees them, argv[0] first.
int child_main(const std::vector<std::string>& arguments);

}  // namespace velmora::seam_test
