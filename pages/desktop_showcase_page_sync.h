#pragma once
// The window's showcase sync: runs one content sync on the window's job pool
// (never on the UI thread), keeps the snapshot it returned and tells the
// showcase page, which then re-reads its catalog in place.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "showcase/showcase_updates.h"
#include "showcase/showcase_updates_sync.h"
#include "window/desktop_modern_services.h"

namespace velmora::desktop_showcase {

using showcase_updates::ShowcaseSnapshot;

class ShowcaseSync : public QObject {
 public:
  // The job pool key of a sync.
  static constexpr const char* JOB = "showcase-sync";

  // parent: usually the main window, which then owns it.
  explicit ShowcaseSync(desktop_modern::WindowServices& window, QObject* parent = nullptr);

  // The active release, or none before the first sync or when none verified.
  const std::optional<ShowcaseSnapshot>& snapshot() const { return snapshot_; }
  // Publishes a snapshot as a finished sync would.
  void publish(ShowcaseSnapshot snapshot);

  // Starts a sync unless one is running. The work keeps copies of what it
  // needs, so a page or window closed meanwhile is never touched by it.
  // transport, when given, is kept alive by the work and used in place of
  // options.transport.
  void start(showcase_updates::UpdateOptions options = {},
             std::shared_ptr<const showcase_updates::Source> transport = {});
  bool running() const { return running_; }
  // The last sync's failure sentence, or empty.
  const std::string& failure() const { return failure_; }

  // Called on the UI thread after a sync delivered a snapshot.
  std::function<void()> changed;

  // The window's sync, made on first use as its child.
  static ShowcaseSync& of(desktop_modern::WindowServices& window);

 private:
  desktop_modern::WindowServices& window_;
  std::optional<ShowcaseSnapshot> snapshot_;
  std::string failure_;
  bool running_ = false;
};

}  // namespace velmora::desktop_showcase
