/*
 * Runs C++ callbacks from Tcl's timers and, where file handlers exist, from a watched wake signal.
 * schedule() stores an entry in pending_ and gives Tcl its address; fire() takes the entry out and
 * runs it, and after_cancel() removes it unrun. destroy() closes both routes, using the shared
 * open_ flag for wakers that outlive the host. Errors escaping callbacks end in report().
 */
#include "classic/tk/tk_timer_host.h"

#include <tcl.h>

#include "foundation/platform/wake_signal.h"

#include <algorithm>

namespace velmora::classic_tk {

struct TkTimerHost::Entry {
  TkTimerHost* host = nullptr;
  Identifier identifier = 0;
  Tcl_TimerToken token = nullptr;
  std::function<void()> callback;
};

TkTimerHost::TkTimerHost(Interp& interp) : interp_(interp) {}

TkTimerHost::~TkTimerHost() {
  destroy();
}

void TkTimerHost::after(int milliseconds, std::function<void()> callback) {
  schedule(milliseconds, std::move(callback));
}

std::optional<TkTimerHost::Identifier> TkTimerHost::schedule(int milliseconds,
                                                             std::function<void()> callback) {
  if (!interp_.on_owner_thread())
    throw RuntimeError("UI timers must be scheduled on the UI thread");
  if (closed_) return std::nullopt;
  auto entry = std::make_unique<Entry>();
  entry->host = this;
  entry->identifier = ++sequence_;
  entry->callback = std::move(callback);
  // Tcl gets the entry's raw address, which stays valid when the unique_ptr moves into the map. A
  // negative delay such as -5 becomes 0.
  entry->token = Tcl_CreateTimerHandler(std::max(0, milliseconds), &TkTimerHost::fire, entry.get());
  const Identifier identifier = entry->identifier;
  pending_[identifier] = std::move(entry);
  return identifier;
}

void TkTimerHost::fire(void* data) {
  auto* entry = static_cast<Entry*>(data);
  TkTimerHost* host = entry->host;
  auto found = host->pending_.find(entry->identifier);
  if (found == host->pending_.end()) return;
  // The entry leaves the map before its callback runs. The callback can then cancel its own
  // identifier, which does nothing, or destroy the host's timers without freeing the function
  // being executed.
  std::unique_ptr<Entry> owned = std::move(found->second);
  host->pending_.erase(found);
  try {
    owned->callback();
  } catch (const Error& error) {
    host->report(error.describe());
  } catch (const std::exception& error) {
    host->report(error.what());
  }
}

void TkTimerHost::after_cancel(std::optional<Identifier> identifier) {
  if (!identifier) return;
  auto found = pending_.find(*identifier);
  if (found == pending_.end()) return;
  Tcl_DeleteTimerHandler(found->second->token);
  pending_.erase(found);
}

void TkTimerHost::destroy() {
  closed_ = true;
  open_->store(false);
  // Handlers are removed from Tcl before the entries are freed, as Tcl still holds their
  // addresses.
  for (auto& [identifier, entry] : pending_)
    Tcl_DeleteTimerHandler(entry->token);
  pending_.clear();
}

void TkTimerHost::set_failure_report(std::function<void(const std::string&)> report) {
  report_ = std::move(report);
}

void TkTimerHost::report(const std::string& text) {
  if (report_)
    report_(text);
  else
    interp_.report(text);
}

#if VELMORA_TCL_FILE_HANDLERS

// A wake signal whose handle Tcl's notifier watches. wake() is one system
// call at most per round, so a hook procedure may call it.
class TkTimerHost::PipeWaker final : public Waker {
 public:
  PipeWaker(std::function<void()> callback, std::shared_ptr<std::atomic<bool>> open,
            std::function<void(const std::string&)> report)
      : callback_(std::move(callback)), open_(std::move(open)), report_(std::move(report)) {
    Tcl_CreateFileHandler(static_cast<int>(signal_.handle()), TCL_READABLE, &PipeWaker::readable,
                          this);
  }
  ~PipeWaker() override { Tcl_DeleteFileHandler(static_cast<int>(signal_.handle())); }

  void wake() noexcept override {
    // Wakes are merged: three calls before the notifier runs raise the signal once, and the
    // callback then runs once for them.
    if (armed_.exchange(true)) return;
    signal_.raise();
  }

 private:
  static void readable(void* data, int) {
    auto* self = static_cast<PipeWaker*>(data);
    // The signal is cleared before the flag. In the reverse order a wake in between would have its
    // signal erased but leave the flag set, and later wakes would return without raising anything.
    // A wake between these two lines is covered by the callback below.
    self->signal_.clear();
    self->armed_.store(false);
    if (!self->open_->load()) return;
    try {
      self->callback_();
    } catch (const std::exception& error) {
      self->report_(error.what());
    }
  }

  std::function<void()> callback_;
  std::shared_ptr<std::atomic<bool>> open_;
  std::function<void(const std::string&)> report_;
  platform::WakeSignal signal_;
  std::atomic<bool> armed_{false};
};

std::shared_ptr<Waker> TkTimerHost::waker(std::function<void()> callback) {
  if (!interp_.on_owner_thread())
    throw RuntimeError("UI timers must be scheduled on the UI thread");
  if (closed_) return nullptr;
  return std::make_shared<PipeWaker>(std::move(callback), open_,
                                     [this](const std::string& text) { report(text); });
}

#else

std::shared_ptr<Waker> TkTimerHost::waker(std::function<void()>) {
  // Null tells the caller to find another way; MessagePump then polls with timers.
  return nullptr;
}

#endif

}  // namespace velmora::classic_tk
