// Installing a found release: pre-checks, confirmation, download with
// progress, saving the settings and the hand-over to the update installer.
#include <system_error>
#include <utility>

#include "foundation/errors.h"
#include "foundation/platform/links.h"
#include "foundation/secure_crypto.h"
#include "settings/desktop_settings.h"
#include "updates/ui/desktop_updates.h"
#include "updates/ui/desktop_updates_slot.h"

namespace velmora::desktop_updates {

namespace fs = std::filesystem;

namespace {

const std::string kTitle = "업데이트";

}  // namespace

// The installer's process handle is ours until the wait ends, whichever way
// it ends, and also when the checker goes away while waiting.
struct Updates::Handover {
  // A copy of the service, so the handle can still be closed while the checker itself is being
  // destroyed.
  std::function<void(void* process)> close;
  void* process = nullptr;
  fs::path ready;
  Services::Clock::time_point deadline;

  Handover() = default;
  Handover(const Handover&) = delete;
  Handover& operator=(const Handover&) = delete;
  ~Handover() { release(); }
  void release() {
    // The member is nulled as the handle is passed on, so an explicit release() followed by the
    // destructor closes it once.
    if (process) close(std::exchange(process, nullptr));
  }
};

// Needs a known release, since confirm() dereferences release_; action() comes here only when
// there is one. A failed pre-check ends with a message and leaves the checker's state as it was.
void Updates::install() {
  try {
    precheck();
  } catch (const ValueError& failure) {
    dialog("showinfo", kTitle, failure.what());
    return;
  } catch (const OsError& failure) {
    dialog("showinfo", kTitle, failure.what());
    return;
  }
  // The bytes of the release the box shows: a check that runs while it is
  // open may store another one.
  const std::string confirmed = raw_;
  if (!confirm()) return;
  // busy_ is tested again because a timed check may have started while the box was open.
  // poll_result() then starts the download after that check is delivered.
  if (busy_) {
    queued_ = confirmed;
    return;
  }
  download(confirmed);
}

void Updates::precheck() {
  app_.ensure_update_ready();
  const fs::path folder = services_.installed_directory();
  std::error_code ignored;
  const fs::path running = platform::weakly_canonical_path(services_.executable(), ignored);
  if (!services_.packaged() || !update_service::same_windows_path(running, folder / "Velmora.exe"))
    throw ValueError(
        "설치판에서 새 프로그램을 다운로드하고 설치할 수 있습니다. 먼저 새 설치파일로 설치하세요.");
  // The returned settings are dropped. The call is made here so that a ValueError or OsError from
  // it stops the installation before the user is asked anything.
  app_.form_settings();
}

bool Updates::confirm() {
  const Json& release = *release_;
  std::string notes;
  const auto found = release.find("notes");
  // Notes are optional and skipped when missing or not a string, whereas the version must be
  // present.
  if (found != release.end() && found->is_string()) notes = found->get<std::string>();
  const std::string text = release.at("version").get<std::string>() +
                           " 프로그램을 다운로드하고 설치합니다.\n"
                           "개인 문장과 설정을 유지하고 앱을 다시 실행합니다.\n"
                           "자동으로 갱신되는 용어·상품 자료와는 별도입니다.\n\n" +
                           notes;
  return dialog("askokcancel", "벨모라 업데이트", text);
}

void Updates::download(const std::string& raw) {
  app_.show_update_text("다운로드 0%");
  auto fetch = services_.download;
  // The worker stores the percentage in the slot's atomic and show_progress() reads it on the UI
  // thread, so the worker never touches the window. The reference to the slot stays valid because
  // the worker's closure owns a share of it.
  std::shared_ptr<TaskSlot> slot = background(
      [fetch, raw](TaskSlot& task) -> std::any {
        return fetch(raw, [&task](int percent) { task.progress = percent; });
      },
      [this](std::any result, std::exception_ptr error) { downloaded(std::move(result), error); });
  after(PROGRESS_MS, [this, slot] { show_progress(slot); });
}

void Updates::show_progress(std::shared_ptr<TaskSlot> slot) {
  if (slot->delivered) return;
  app_.show_update_text("다운로드 " + std::to_string(slot->progress.load()) + "%");
  after(PROGRESS_MS, [this, slot] { show_progress(slot); });
}

void Updates::retry_text() {
  app_.show_update_text("업데이트 다시 시도");
}

// Saves the settings first and starts the installer last, so a failed save leaves no process
// behind. Every failure ends in the retry text, with busy_ already cleared by poll_result(), so
// the button can be used again.
void Updates::downloaded(std::any result, std::exception_ptr error) {
  if (error) {
    retry_text();
    dialog("showerror", kTitle, message_of(error));
    return;
  }
  auto handover = std::make_shared<Handover>();
  handover->close = services_.close_process;
  try {
    const fs::path manifest = std::any_cast<fs::path>(result);
    app_.ensure_update_ready();
    const Json settings = app_.form_settings();
    app_.bind_settings(settings);
    try {
      desktop_app::write_settings(settings, app_.settings_path());
    } catch (const OsError&) {
      // adopt_settings() has not run yet, so settings() still gives the previous record; binding
      // it takes back the binding made before the failed write.
      app_.bind_settings(app_.settings());
      throw;
    }
    app_.adopt_settings(settings);
    const update_service::Started started = services_.start_installer(manifest);
    handover->process = started.process;
    handover->ready = started.ready;
  } catch (...) {
    retry_text();
    dialog("showerror", kTitle, message_of(std::current_exception()));
    return;
  }
  // poll_result() has just cleared busy_. It is claimed again so that neither a timed check nor a
  // click interferes during the wait.
  busy_ = true;
  app_.update_button_state({"disabled"});
  app_.show_update_text("설치 준비 중…");
  // The monotonic clock: changing the system time neither shortens nor
  // lengthens the wait.
  handover->deadline = services_.monotonic() + READY_WAIT;
  after(READY_POLL_MS, [this, handover] { poll_ready(handover); });
}

void Updates::poll_ready(std::shared_ptr<Handover> handover) {
  std::error_code missing;
  // Looked at before the deadline, so an installer that became ready late is still accepted. An
  // error while looking counts as not ready, and the polling goes on.
  if (fs::exists(handover->ready, missing)) {
    try {
      app_.ensure_update_ready();
      // The form is read and saved a second time, as it may have changed since downloaded() saved
      // it.
      const Json settings = app_.form_settings();
      desktop_app::write_settings(settings, app_.settings_path());
      app_.adopt_settings(settings);
      // Written last, beside the ready file: if the readiness test or the save throws, no go-ahead
      // is left for the installer.
      secure_crypto::atomic_write(handover->ready.parent_path() / "proceed", "install");
    } catch (const ValueError& failure) {
      handover->release();
      fail_handover(failure.what());
      return;
    } catch (const OsError& failure) {
      handover->release();
      fail_handover(failure.what());
      return;
    }
    handover->release();
    app_.close();
    return;
  }
  // The comparison is strict: with a wait begun at 100 s, a poll at exactly 130 s still continues
  // and a later one fails. A process that has ended fails at once.
  if (services_.process_ended(handover->process) || services_.monotonic() > handover->deadline) {
    handover->release();
    fail_handover("설치 도우미를 시작하지 못했습니다. 다시 시도하세요.");
    return;
  }
  after(READY_POLL_MS, [this, handover] { poll_ready(handover); });
}

// Ends the wait after a failure and frees the checker. release_ is kept, so the next click tries
// the installation again; a successful hand-over closes the window with busy_ still set.
void Updates::fail_handover(const std::string& message) {
  busy_ = false;
  app_.update_button_state({"!disabled"});
  retry_text();
  dialog("showerror", kTitle, message);
}

}  // namespace velmora::desktop_updates
