#pragma once
// What one background task of the update checker shares with its worker:
// the one result pair, stored once and taken once, and the download's latest
// percentage. The worker holds it by shared_ptr and may outlive the window.
#include <any>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace velmora::desktop_updates {

class TaskSlot {
 public:
  // Worker side: the pair of result and failure, exactly once.
  void put(std::any result, std::exception_ptr error);
  // UI side: the pair once it is complete, and then never again.
  std::optional<std::pair<std::any, std::exception_ptr>> take();

  std::atomic<int> progress{0};
  // UI thread only: the result has reached its done callback.
  bool delivered = false;

 private:
  std::mutex mutex_;
  bool complete_ = false;
  bool taken_ = false;
  std::any result_;
  std::exception_ptr error_;
};

}  // namespace velmora::desktop_updates
