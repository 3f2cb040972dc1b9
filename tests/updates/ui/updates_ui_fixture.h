#pragma once
// The update checker on a real controller and a small window, with timers
// the test fires by hand, message boxes answered through the prompt seam and
// the outside world (check, download, installer start, clocks) scripted.
#include <gtest/gtest.h>

#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/timer_host.h"
#include "tests/support/sandbox.h"
#include "tests/window/fakes.h"
#include "updates/ui/desktop_updates.h"
#include "window/desktop_modern_controller.h"

namespace velmora::testing {

// Timers armed by the code under test; nothing runs until the test fires it.
class ManualTimers final : public TimerHost {
 public:
  void after(int milliseconds, std::function<void()> callback) override;
  // Runs the oldest pending timer of that delay; false when there is none.
  bool fire(int milliseconds);
  int count(int milliseconds) const;
  std::size_t size() const { return pending_.size(); }
  // Fires 100 ms polls, waiting for the worker between them, until none is
  // armed again or delivered() holds.
  void deliver(const std::function<bool()>& delivered = {});

 private:
  std::vector<std::pair<int, std::function<void()>>> pending_;
};

// A worker the test lets go: the work blocks until release().
class Gate {
 public:
  void wait();
  void release();

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

struct Box {
  std::string kind;  // "ok_cancel", "information", "critical"
  std::string title;
  std::string text;
};

class UpdatesTest : public ::testing::Test {
 protected:
  UpdatesTest();
  ~UpdatesTest() override;

  // The checker over the scripted services; protected_edition as given.
  desktop_updates::Updates& make(bool protected_edition = false);
  // A check that answers with a release newer than this program (or none).
  void answer_newer(const std::string& version, const std::string& raw = "raw-newer");
  void answer_current(const std::string& raw = "raw-current");
  void answer_failure(const std::string& message);
  // Runs the first check to a known release.
  void find_release(const std::string& version = "9.0.0");
  // Runs the background task to its delivery (a hand-over then waits).
  void deliver();
  std::string text() const { return controller->update_text->get(); }
  std::string hint() const { return controller->update_hint->get(); }

  Sandbox sandbox;
  TempDir folder;
  std::vector<std::string> notices;  // "title|message" of every balloon
  std::unique_ptr<desktop_modern::Controller> controller;
  std::unique_ptr<FakeWindow> window;
  ManualTimers timers;
  desktop_updates::Services services;
  std::unique_ptr<desktop_updates::Updates> updates;

  std::function<std::pair<std::optional<Json>, std::string>()> check_answer;
  // The manifest bytes of every download, in order (written by the worker).
  std::vector<std::string> downloads();
  // The download waits for it when set, after reporting `percent`.
  std::shared_ptr<Gate> download_gate;
  int percent = 0;
  std::string download_failure;    // non-empty: the download fails with it
  std::filesystem::path manifest;  // what the download returns
  std::vector<std::filesystem::path> started;
  std::atomic<bool> ended{false};
  std::chrono::steady_clock::time_point now{};
  std::vector<Box> boxes;
  std::vector<bool> ok_answers;  // answers of the confirmation boxes, in order
  std::function<void()> while_confirming;
  desktop_modern::prompts::Hook previous_hook;

 private:
  std::mutex downloads_mutex_;
  std::vector<std::string> downloads_;
};

}  // namespace velmora::testing
