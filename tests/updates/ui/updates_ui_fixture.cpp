/*
 * Surrounds an update checker with scripted services, a real controller and a small window, so a
 * test decides what each check, download and installer start answers. Timers fire only when the
 * test asks, while a download may sit on a worker thread, which is why the download list has its
 * own lock and a gate can hold the work at a known point. A test scripts an answer, calls make(),
 * fires a timer and then calls deliver(). The services and the prompt hook point back into the
 * fixture, so the destructor takes things down in a fixed order.
 */
#include "tests/updates/ui/updates_ui_fixture.h"

#include <chrono>
#include <thread>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/release_info.h"

namespace velmora::testing {

namespace fs = std::filesystem;
using desktop_modern::prompts::Kind;

void ManualTimers::after(int milliseconds, std::function<void()> callback) {
  pending_.emplace_back(milliseconds, std::move(callback));
}

bool ManualTimers::fire(int milliseconds) {
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->first != milliseconds) continue;
    // The callback leaves the list before it runs, because it may arm another timer: that push
    // could invalidate the iterator. A poll that rearms itself leaves one new entry for the next
    // call.
    std::function<void()> callback = std::move(it->second);
    pending_.erase(it);
    callback();
    return true;
  }
  return false;
}

int ManualTimers::count(int milliseconds) const {
  int found = 0;
  for (const auto& item : pending_)
    found += item.first == milliseconds;
  return found;
}

void ManualTimers::deliver(const std::function<bool()>& delivered) {
  // Real time limits the loop, so a stuck worker fails the test instead of hanging it. ASSERT_TRUE
  // below leaves only this function; the caller goes on.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (count(100) > 0 && !(delivered && delivered()) &&
         std::chrono::steady_clock::now() < limit) {
    // Gives the worker real time to progress; the 100 ms poll is fired by hand right after these 2
    // ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    fire(100);
  }
  ASSERT_TRUE(count(100) == 0 || (delivered && delivered())) << "the worker never delivered";
}

void Gate::wait() {
  std::unique_lock<std::mutex> hold(mutex_);
  // The predicate covers spurious wake-ups and a release() that came before wait(). open_ is not
  // reset, so later waits pass straight through.
  opened_.wait(hold, [this] { return open_; });
}

void Gate::release() {
  std::lock_guard<std::mutex> hold(mutex_);
  open_ = true;
  opened_.notify_all();
}

namespace {

// Only balloons are kept. The vector must outlive the layer, which holds because the fixture
// declares it before the controller.
class BalloonLayer final : public desktop_modern::ModeLayer {
 public:
  explicit BalloonLayer(std::vector<std::string>& notices) : notices_(notices) {}
  bool tray_ok() const override { return true; }
  void bind_modes(const Json&, const Json&) override {}
  void suspend_shortcuts(bool) override {}
  void tooltip(std::string_view) override {}
  void notify(std::string_view title, std::string_view message) override {
    notices_.push_back(std::string(title) + "|" + std::string(message));
  }
  std::size_t registered_modes() const override { return 1; }
  void close() override {}

 private:
  std::vector<std::string>& notices_;
};

std::string kind_name(Kind kind) {
  switch (kind) {
    case Kind::ok_cancel:
      return "ok_cancel";
    case Kind::critical:
      return "critical";
    case Kind::information:
      return "information";
    default:
      return "other";
  }
}

}  // namespace

UpdatesTest::UpdatesTest() {
  // A development build shows "개발 모드" and has no update checker.
  app_paths::set_development_for_testing(false);
  controller = std::make_unique<desktop_modern::Controller>(desktop_modern::Controller::Options{
      false,
      folder / "settings.json",
      [this](desktop_modern::Controller&) {
        return desktop_modern::Controller::Parts{std::make_unique<BalloonLayer>(notices),
                                                 std::make_unique<desktop_modern::EngineStub>()};
      },
      {}});
  window = std::make_unique<FakeWindow>(*controller, folder / "preferences.json");
  fs::create_directories(folder / "install");
  write_file(folder / "install" / "Velmora.exe", "program");
  manifest = folder / "updates" / "9.0.0" / "update.json";
  fs::create_directories(manifest.parent_path());
  previous_hook =
      desktop_modern::prompts::set_hook([this](const desktop_modern::prompts::Prompt& p) {
        // Every box is recorded first, but only confirmations use a scripted answer.
        // while_confirming runs before that answer is taken, so a test can change state while the
        // box is up. With no answer left the test fails and the box counts as declined, which
        // keeps front() off an empty vector.
        boxes.push_back({kind_name(p.kind), p.title.toStdString(), p.text.toStdString()});
        if (p.kind != Kind::ok_cancel) return QVariant();
        if (while_confirming) while_confirming();
        if (ok_answers.empty()) {
          ADD_FAILURE() << "unexpected confirmation";
          return QVariant(false);
        }
        const bool answer = ok_answers.front();
        ok_answers.erase(ok_answers.begin());
        return QVariant(answer);
      });

  services.timers = &timers;
  services.check = [this] { return check_answer(); };
  services.download = [this](const std::string& raw, update_service::Progress progress) {
    {
      // Held for the push only: the gate below may block this thread, and downloads() would then
      // wait on the same mutex.
      std::lock_guard<std::mutex> hold(downloads_mutex_);
      downloads_.push_back(raw);
    }
    progress(0);
    progress(percent);
    // With percent at 40 the checker hears 0, then 40, then nothing until the gate opens. The
    // failure is read after the gate, so a test can still choose it while the download is held.
    if (download_gate) download_gate->wait();
    if (!download_failure.empty()) throw ValueError(download_failure);
    return manifest;
  };
  services.start_installer = [this](const fs::path& path) {
    started.push_back(path);
    // The handle only has to be non-null; the services below ignore its value. The ready path is a
    // sibling of the started one: 9.0.0/update.json gives 9.0.0/ready.
    return update_service::Started{reinterpret_cast<void*>(1), path.parent_path() / "ready"};
  };
  // canonical() throws for a missing path, so the constructor creates this folder beforehand.
  services.installed_directory = [this] { return fs::canonical(folder / "install"); };
  services.packaged = [] { return true; };
  services.executable = [this] { return folder / "install" / "Velmora.exe"; };
  services.process_ended = [this](void*) { return ended.load(); };
  services.close_process = [](void*) {};  // the handle above is no real one
  services.monotonic = [this] { return now; };
}

UpdatesTest::~UpdatesTest() {
  // Comes first so that a worker blocked in the download can finish. The checker then goes before
  // the window and the controller it refers to, and the scripted hook stays until the checker is
  // gone.
  if (download_gate) download_gate->release();
  updates.reset();
  desktop_modern::prompts::set_hook(std::move(previous_hook));
  window.reset();
  controller.reset();
  app_paths::set_development_for_testing(std::nullopt);
}

desktop_updates::Updates& UpdatesTest::make(bool protected_edition) {
  services.protected_edition = protected_edition;
  // On a second call the new checker is built before the old one is destroyed, so both briefly
  // share the controller and timers.
  updates = std::make_unique<desktop_updates::Updates>(*controller, services);
  return *updates;
}

std::vector<std::string> UpdatesTest::downloads() {
  std::lock_guard<std::mutex> hold(downloads_mutex_);
  return downloads_;
}

void UpdatesTest::deliver() {
  // The text marks the hand-over, where the checker is still busy and keeps polling; waiting for
  // idle alone would run into the time limit.
  timers.deliver([this] { return !updates->busy() || text() == "설치 준비 중…"; });
}

void UpdatesTest::answer_newer(const std::string& version, const std::string& raw) {
  check_answer = [version, raw] {
    Json release = Json::object();
    release["version"] = version;
    release["notes"] = "고친 점";
    return std::make_pair(std::optional<Json>(release), raw);
  };
}

void UpdatesTest::answer_current(const std::string& raw) {
  check_answer = [raw] { return std::make_pair(std::optional<Json>(), raw); };
}

void UpdatesTest::answer_failure(const std::string& message) {
  check_answer = [message]() -> std::pair<std::optional<Json>, std::string> {
    throw OsError(message);
  };
}

void UpdatesTest::find_release(const std::string& version) {
  // A checker made earlier is kept, so a test can call make(true) first and still use this.
  if (!updates) make();
  answer_newer(version);
  ASSERT_TRUE(timers.fire(4000));
  deliver();
  ASSERT_TRUE(updates->release().has_value());
}

}  // namespace velmora::testing
