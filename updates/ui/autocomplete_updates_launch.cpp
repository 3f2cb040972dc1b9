/*
 * Runs one background dictionary check per controller and turns its outcome into a single status
 * line. The launch starts the check and books the first poll; an empty message books the next one,
 * so at most one poll is pending. The chain ends with the first message, or silently once the
 * controller is closed.
 */
#include "updates/ui/autocomplete_updates_launch.h"

#include <memory>
#include <string>

#include "updates/autocomplete_updates.h"

namespace velmora::autocomplete_updates {

namespace {

void poll(desktop_modern::Controller& app, TimerHost& timers,
          const std::shared_ptr<CheckResult>& result) {
  if (app.closed()) return;
  const std::string message = result->take();
  if (message.empty()) {
    timers.after(POLL_MS, [&app, &timers, result] { poll(app, timers, result); });
    return;
  }
  if (message == "updated") {
    // Re-applying the switch drops the pending lookup and the remembered
    // input, so the next lookup reads the new data set.
    app.engine().set_enabled(app.engine().enabled());
    app.data_text->set("새 자동완성 단어를 반영했습니다");
  } else if (message == "current") {
    app.data_text->set("자동완성 단어가 최신입니다 · PC에서 빠르게 검색");
  } else {
    app.data_text->set("저장된 자동완성 단어로 사용할 수 있습니다");
  }
}

}  // namespace

void launch_check(desktop_modern::Controller& app, std::function<bool()> work, TimerHost* timers) {
  if (app.autocomplete_check_started) return;
  app.autocomplete_check_started = true;
  std::shared_ptr<CheckResult> result = start_check(std::move(work));
  // The chosen host also serves the later polls. It and the controller are captured by reference,
  // so both must outlive the pending callbacks.
  TimerHost& host = timers ? *timers : app.root();
  host.after(POLL_MS, [&app, &host, result] { poll(app, host, result); });
}

}  // namespace velmora::autocomplete_updates
