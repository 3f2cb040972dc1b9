#pragma once
// The window's program-update checker: a check 4 s after start and every
// 6 hours, the outcome on the update button, its note and the status line,
// and on request the confirmation, the download with progress and the
// hand-over to the update installer. Everything runs on the UI thread except
// the check and the download, each on a worker that is never joined.
#include <any>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "foundation/json.h"
#include "foundation/timer_host.h"
#include "foundation/workers.h"
#include "updates/ui/update_host.h"
#include "updates/update_service.h"
#include "window/desktop_modern_controller_parts.h"

namespace velmora::desktop_updates {

class TaskSlot;

inline constexpr int FIRST_CHECK_MS = 4000;
inline constexpr int PERIOD_MS = 21600000;
inline constexpr int RESULT_POLL_MS = 100;
inline constexpr int PROGRESS_MS = 200;
inline constexpr int READY_POLL_MS = 100;
inline constexpr std::chrono::seconds READY_WAIT{30};

// What the checker reaches outside the window. Every empty member takes the
// program's own: the controller's timers, update_service and the clocks.
struct Services {
  using Clock = std::chrono::steady_clock;
  TimerHost* timers = nullptr;
  std::function<std::pair<std::optional<Json>, std::string>()> check;
  std::function<std::filesystem::path(const std::string& raw, update_service::Progress)> download;
  std::function<update_service::Started(const std::filesystem::path& manifest)> start_installer;
  std::function<std::filesystem::path()> installed_directory;
  std::function<bool()> packaged;
  std::function<std::filesystem::path()> executable;
  std::function<bool(void* process)> process_ended;
  std::function<void(void* process)> close_process;
  std::function<Clock::time_point()> monotonic;
  std::optional<bool> protected_edition;
};

class Updates final : public desktop_modern::UpdateChecker {
 public:
  // The Qt controller and the classic window both host it.
  explicit Updates(UpdateHost& app, Services services = {});
  ~Updates() override;
  Updates(const Updates&) = delete;
  Updates& operator=(const Updates&) = delete;

  // The timers' entry: a check unless busy, then the next one (6 h) unless
  // the edition is protected.
  void periodic();
  // The update button: nothing while busy; install a known release, else check.
  void action() override;
  // manual: the user asked, so the outcome is also shown in a message box.
  void check(bool manual);
  // Confirms, downloads, saves the settings and hands over.
  void install();

  bool busy() const { return busy_; }
  const std::optional<Json>& release() const { return release_; }
  const std::string& raw() const { return raw_; }

 private:
  using Work = std::function<std::any(TaskSlot& slot)>;
  using Done = std::function<void(std::any result, std::exception_ptr error)>;
  struct Handover;

  void after(int milliseconds, std::function<void()> callback);
  std::shared_ptr<TaskSlot> background(Work work, Done done);
  void poll_result(std::shared_ptr<TaskSlot> slot, Done done);
  void checked(bool manual, std::any result, std::exception_ptr error);
  void precheck();
  bool confirm();
  void download(const std::string& raw);
  void show_progress(std::shared_ptr<TaskSlot> slot);
  void downloaded(std::any result, std::exception_ptr error);
  void poll_ready(std::shared_ptr<Handover> handover);
  void retry_text();
  void fail_handover(const std::string& message);
  bool dialog(const std::string& kind, const std::string& title, const std::string& text);

  UpdateHost& app_;
  Services services_;
  bool busy_ = false;
  std::optional<Json> release_;
  std::string raw_;
  // Bytes the user confirmed while a check was running; downloaded as soon
  // as that check has delivered.
  std::optional<std::string> queued_;
  // Timer callbacks hold it weakly, so none runs once the checker is gone.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
  // The checks and downloads; the checker's end stops them (a transfer gives
  // up at once) and waits for them within a bound.
  workers::Group threads_{"update-check"};
};

// The failure's message as the boxes show it.
std::string message_of(const std::exception_ptr& error);

}  // namespace velmora::desktop_updates
