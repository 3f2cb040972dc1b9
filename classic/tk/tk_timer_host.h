#pragma once
// The engine's and the Windows layer's timer host on Tk's own timers, so
// Native and Inline run on the classic window's event loop unchanged.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "classic/tk/tcl_interp.h"
#include "foundation/timer_host.h"

namespace velmora::classic_tk {

class TkTimerHost final : public TimerHost {
 public:
  using Identifier = std::uint64_t;

  explicit TkTimerHost(Interp& interp);
  ~TkTimerHost() override;
  TkTimerHost(const TkTimerHost&) = delete;
  TkTimerHost& operator=(const TkTimerHost&) = delete;

  void after(int milliseconds, std::function<void()> callback) override;
  // Wakes go through a pipe that Tcl's notifier watches, so an idle loop
  // sleeps until one comes. None on systems without Tcl file handlers.
  std::shared_ptr<Waker> waker(std::function<void()> callback) override;
  // Runs callback once after max(0, milliseconds) ms. Nothing once closed;
  // RuntimeError "UI timers must be scheduled on the UI thread" elsewhere.
  std::optional<Identifier> schedule(int milliseconds, std::function<void()> callback);
  void after_cancel(std::optional<Identifier> identifier);
  // Closes the host for good: pending timers never run, wakers go quiet.
  void destroy();

  bool closed() const { return closed_; }
  std::size_t pending() const { return pending_.size(); }
  // Where a callback's escaped error goes (default: the interpreter's report).
  void set_failure_report(std::function<void(const std::string&)> report);
  void report_failure(const std::string& text) { report(text); }

 private:
  struct Entry;
  class PipeWaker;
  static void fire(void* data);
  void report(const std::string& text);

  Interp& interp_;
  std::atomic<bool> closed_{false};
  std::map<Identifier, std::unique_ptr<Entry>> pending_;
  Identifier sequence_ = 0;
  std::function<void(const std::string&)> report_;
  std::shared_ptr<std::atomic<bool>> open_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace velmora::classic_tk
