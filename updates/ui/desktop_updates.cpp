// The checker's timers, its background tasks and the outcome of a check.
#include "updates/ui/desktop_updates.h"

#include "foundation/release_info.h"
#include "foundation/user_message.h"
#include "updates/ui/desktop_updates_slot.h"
#include "windows/win32/api.h"
#include "windows/win32/constants.h"

namespace velmora::desktop_updates {

namespace {

const std::string kCheckTitle = "업데이트 확인";

std::string current_text() {
  return "현재 버전 v" + std::string(release_info::VERSION);
}

}  // namespace

// Rethrows to recover the exception's type. The pointer must not be null: std::rethrow_exception
// has no defined behaviour for that.
std::string message_of(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    return failure.what();
  } catch (...) {
    return "알 수 없는 오류";
  }
}

// Fills the empty services before booking the first check, because after() already goes through
// services_.timers. Members the caller supplied stay untouched, so each one can be replaced alone.
Updates::Updates(UpdateHost& app, Services services) : app_(app), services_(std::move(services)) {
  if (!services_.timers) services_.timers = &app_.timers();
  if (!services_.check) services_.check = [] { return update_service::check(); };
  if (!services_.download)
    services_.download = [](const std::string& raw, update_service::Progress progress) {
      update_service::DownloadOptions options;
      options.progress = std::move(progress);
      return update_service::download(raw, options);
    };
  if (!services_.start_installer)
    services_.start_installer = [](const std::filesystem::path& manifest) {
      return update_service::start_installer(manifest);
    };
  if (!services_.installed_directory)
    services_.installed_directory = update_service::installed_directory;
  if (!services_.packaged) services_.packaged = update_service::packaged;
  if (!services_.executable) services_.executable = update_service::running_program;
  if (!services_.process_ended)
    services_.process_ended = [](void* process) {
      // A time-out of 0 only samples the handle, so the UI thread never blocks here.
      return win32::api().WaitForSingleObject(process, 0) == win32::WAIT_OBJECT_0;
    };
  if (!services_.close_process)
    services_.close_process = [](void* process) { win32::api().CloseHandle(process); };
  if (!services_.monotonic) services_.monotonic = [] { return Services::Clock::now(); };
  // Tests whether a value is present, not its truth: an explicit false is kept.
  if (!services_.protected_edition) services_.protected_edition = release_info::PROTECTED_EDITION;
  after(FIRST_CHECK_MS, [this] { periodic(); });
}

Updates::~Updates() = default;

void Updates::after(int milliseconds, std::function<void()> callback) {
  std::weak_ptr<int> alive = life_;
  services_.timers->after(milliseconds, [alive, callback = std::move(callback)] {
    if (alive.lock()) callback();
  });
}

void Updates::periodic() {
  if (!busy_) check(false);
  // Booked even when this check was skipped for being busy. A skipped check is not made up for;
  // the next try comes a full period later.
  if (!*services_.protected_edition) after(PERIOD_MS, [this] { periodic(); });
}

void Updates::action() {
  if (busy_) return;
  if (release_)
    install();
  else
    check(true);
}

// Does not test busy_ itself: periodic(), action(), install() and poll_result() do so before they
// lead here. The button stays disabled until poll_result() has the outcome.
std::shared_ptr<TaskSlot> Updates::background(Work work, Done done) {
  busy_ = true;
  app_.update_button_state({"disabled"});
  auto slot = std::make_shared<TaskSlot>();
  // The worker holds only its slot; a result that comes after the window
  // has gone is simply never read.
  threads_.start([slot, work = std::move(work)] {
    // An exception must not leave the thread function, as that would end the program. It travels
    // through the slot and reaches done on the UI thread.
    try {
      slot->put(work(*slot), nullptr);
    } catch (...) {
      slot->put({}, std::current_exception());
    }
  });
  after(RESULT_POLL_MS, [this, slot, done = std::move(done)] { poll_result(slot, done); });
  return slot;
}

void Updates::poll_result(std::shared_ptr<TaskSlot> slot, Done done) {
  std::optional<std::pair<std::any, std::exception_ptr>> outcome = slot->take();
  if (!outcome) {
    after(RESULT_POLL_MS, [this, slot, done] { poll_result(slot, done); });
    return;
  }
  // Set before done runs, so show_progress() stops and cannot write a percentage over the text
  // that done shows.
  slot->delivered = true;
  // Cleared before done, because done may claim the checker again: downloaded() sets busy_ for the
  // hand-over, and clearing it afterwards would undo that.
  busy_ = false;
  app_.update_button_state({"!disabled"});
  done(std::move(outcome->first), outcome->second);
  // Holds bytes only when install() was confirmed during a running task. They are moved out and
  // reset before download(), so a later poll cannot start the same download twice. If done left
  // the checker busy, they stay queued for the next delivered task.
  if (queued_ && !busy_) {
    const std::string raw = std::move(*queued_);
    queued_.reset();
    download(raw);
  }
}

void Updates::check(bool manual) {
  app_.show_update_hint("새 버전 확인 중…");
  // The worker gets its own copy of the function and so never reaches into services_ or this
  // object.
  auto fetch = services_.check;
  background([fetch](TaskSlot&) -> std::any { return fetch(); },
             [this, manual](std::any result, std::exception_ptr error) {
               checked(manual, std::move(result), error);
             });
}

void Updates::checked(bool manual, std::any result, std::exception_ptr error) {
  const std::string version(release_info::VERSION);
  if (error) {
    // A failed check keeps a release found earlier, so the button still installs it. Only when
    // none is known does the button return to the current version and another check.
    if (release_) {
      app_.show_update_hint("새 버전이 있습니다 · 눌러서 설치하세요");
    } else {
      app_.show_update_text(current_text());
      app_.update_button_style("TButton");
      app_.show_update_hint("업데이트 확인 실패 · 눌러서 다시 확인");
    }
    if (manual)
      dialog(
          "showinfo", kCheckTitle,
          message_after(
              "업데이트를 확인하지 못했습니다. 인터넷 연결을 확인한 뒤 다시 시도하세요.\n", error));
    return;
  }
  // The cast needs exactly the pair type that services_.check returns; another type throws
  // std::bad_any_cast.
  auto [found, raw] = std::any_cast<std::pair<std::optional<Json>, std::string>>(std::move(result));
  // The parsed release and its raw bytes are replaced together: the box shows release_, while the
  // download works from raw_. An empty release_ makes the next click on the button check again.
  release_ = std::move(found);
  raw_ = std::move(raw);
  if (!release_) {
    app_.show_update_text(current_text());
    app_.update_button_style("TButton");
    app_.show_update_hint("최신 버전입니다");
    if (manual) dialog("showinfo", kCheckTitle, "현재 최신 버전입니다. (" + version + ")");
    return;
  }
  const std::string next = (*release_)["version"].get<std::string>();
  app_.show_update_text("새 버전 v" + next + " · 업데이트");
  app_.update_button_style("Primary.TButton");
  app_.show_update_hint("새 버전이 있습니다 · 눌러서 설치하세요");
  app_.show_status(
      "새 버전이 있습니다. 새 버전 다운로드 버튼을 누르면 확인 후 설치하고 다시 실행합니다.");
  app_.notify("벨모라 업데이트",
              "새 버전 " + next + "을 설치할 수 있습니다. 클릭하여 설정을 여세요.");
}

bool Updates::dialog(const std::string& kind, const std::string& title, const std::string& text) {
  return app_.update_dialog(kind, title, text);
}

}  // namespace velmora::desktop_updates
