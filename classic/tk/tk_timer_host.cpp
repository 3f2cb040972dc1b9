#include "classic/tk/tk_timer_host.h"

#include <tcl.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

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

#ifndef _WIN32

// A pipe whose read end Tcl's notifier watches. wake() is one write(2) of
// one byte at most per round, so a hook procedure may call it.
class TkTimerHost::PipeWaker final : public Waker {
 public:
  PipeWaker(std::function<void()> callback, std::shared_ptr<std::atomic<bool>> open,
            std::function<void(const std::string&)> report)
      : callback_(std::move(callback)), open_(std::move(open)), report_(std::move(report)) {
    if (::pipe(fds_) != 0) throw OsError("wake pipe could not be created", errno);
    for (int fd : fds_) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    Tcl_CreateFileHandler(fds_[0], TCL_READABLE, &PipeWaker::readable, this);
  }
  ~PipeWaker() override {
    Tcl_DeleteFileHandler(fds_[0]);
    ::close(fds_[0]);
    ::close(fds_[1]);
  }

  void wake() noexcept override {
    if (armed_.exchange(true)) return;
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(fds_[1], &byte, 1);
  }

 private:
  static void readable(void* data, int) {
    auto* self = static_cast<PipeWaker*>(data);
    char buffer[64];
    while (::read(self->fds_[0], buffer, sizeof buffer) > 0) {
    }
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
  int fds_[2] = {-1, -1};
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
  return nullptr;
}

#endif

}  // namespace velmora::classic_tk
