/*
 * Runs one content sync at a time as a pool job and keeps the latest snapshot for the page.
 * start() offers the stored snapshot as the previous one, the work calls showcase_updates::update
 * without touching this object, and the done step clears running_ before it either records the
 * failure text or publishes. A failed sync leaves the earlier snapshot in place.
 */
#include "pages/desktop_showcase_page_sync.h"

#include <exception>
#include <utility>

#include "foundation/errors.h"

namespace velmora::desktop_showcase {

ShowcaseSync::ShowcaseSync(desktop_modern::WindowServices& window, QObject* parent)
    : QObject(parent), window_(window) {
  // of() finds the existing sync by this name, so both strings must stay equal or each call would
  // make another one.
  setObjectName("showcaseSync");
}

void ShowcaseSync::publish(ShowcaseSnapshot snapshot) {
  snapshot_ = std::move(snapshot);
  if (changed) changed();
}

void ShowcaseSync::start(showcase_updates::UpdateOptions options,
                         std::shared_ptr<const showcase_updates::Source> transport) {
  if (running_ || window_.controller().closed()) return;
  if (!options.previous && snapshot_) options.previous = snapshot_;
  running_ = true;
  // The work owns copies only; the done step runs on the UI thread and is
  // dropped by the pool when the window shut it down first.
  auto work = [options = std::move(options), transport]() mutable -> std::any {
    if (transport) options.transport = transport.get();
    return showcase_updates::update(options);
  };
  // Turns null when this object is destroyed before the result arrives, so the done step tests it
  // before it touches a member.
  QPointer<ShowcaseSync> self(this);
  auto done = [self](std::any value, std::exception_ptr error) {
    if (!self) return;
    self->running_ = false;
    if (error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& failure) {
        self->failure_ = failure.what();
      }
      return;
    }
    self->failure_.clear();
    self->publish(std::any_cast<ShowcaseSnapshot>(std::move(value)));
  };
  try {
    window_.submit(JOB, std::move(work), std::move(done));
  } catch (const RuntimeError&) {
    running_ = false;  // the pool is already shut down
  }
}

ShowcaseSync& ShowcaseSync::of(desktop_modern::WindowServices& window) {
  QWidget& host = window.widget();
  if (auto* found = host.findChild<ShowcaseSync*>("showcaseSync", Qt::FindDirectChildrenOnly))
    return *found;
  return *new ShowcaseSync(window, &host);
}

}  // namespace velmora::desktop_showcase
