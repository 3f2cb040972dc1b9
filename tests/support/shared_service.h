#pragma once
// The shared client pointed at a scripted service in a sandboxed CONFIG.
#include <memory>

#include "tests/support/fake_opener.h"
#include "tests/support/sandbox.h"

namespace velmora::testing {

class SharedService {
 public:
  explicit SharedService(FakeOpener::Service service);
  ~SharedService();
  FakeOpener& opener() { return *opener_; }

 private:
  Sandbox sandbox_;
  std::shared_ptr<FakeOpener> opener_;
};

}  // namespace velmora::testing
