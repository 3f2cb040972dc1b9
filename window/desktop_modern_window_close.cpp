// Closing hides; quitting asks first when a page holds unsaved edits.
#include <QCloseEvent>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "qt/kit/desktop_modern_guard.h"
#include "window/desktop_modern_prompts.h"
#include "window/desktop_modern_window.h"

namespace velmora::desktop_modern {

// A page not made yet has a null pointer and counts as having nothing unsaved.
bool ModernWindow::has_unsaved_work() {
  return (phrases_page_ && phrases_page_->dirty()) || (settings_page_ && settings_page_->dirty());
}

void ModernWindow::request_quit() {
  // The question appears only when something is unsaved. Declining returns before close(), so
  // closeEvent finds the controller still open and keeps the window.
  if (has_unsaved_work() &&
      !confirm("작성 내용 확인",
               "저장하지 않은 문장 또는 설정이 있습니다. 변경 내용을 버리고 종료할까요?"))
    return;
  controller_.close();
}

void ModernWindow::closeEvent(QCloseEvent* event) {
  if (controller_.closed()) {
    event->accept();
    return;
  }
  // Refused up front, so a declined quit or a failure further down leaves the window in place;
  // only a completed quit accepts the event again.
  event->ignore();
  guarded("closing the window", [&] {
    if (app_paths::development()) {
      request_quit();
      if (controller_.closed()) event->accept();
      return;
    }
    const Json seen = controller_.settings().value("close_notice_seen", Json(false));
    // Anything but a stored true, a non-boolean value included, shows the notice.
    if (!(seen.is_boolean() && seen.get<bool>())) {
      prompts::information(
          this, "창을 닫아도 계속 사용할 수 있어요",
          "X는 창만 숨깁니다. 자동완성도 끝내려면 상단의 프로그램 종료를 누르세요.");
      // A failed save must not stop the hiding below, so both error types are dropped here.
      try {
        Json record = controller_.settings();
        record["close_notice_seen"] = true;
        controller_.persist(record);
      } catch (const OsError&) {
      } catch (const ValueError&) {
      }
    }
    controller_.hide();
  });
}

void ModernWindow::apply_and_hide() {
  // When saving fails, the settings page opens and the window stays visible.
  if (settings_page_->dirty() && !settings_page_->save()) {
    navigate("settings");
    return;
  }
  const Json role = controller_.settings().value("role", Json());
  controller_.invoke(
      role.is_string() ? std::optional<std::string>(role.get<std::string>()) : std::nullopt, true,
      false);
}

void ModernWindow::toggle_autocomplete() {
  controller_.invoke(std::nullopt, false);
  refresh_status();
}

void ModernWindow::shut_down() {
  // Both timers stop first, so neither fires into a pool already shut down.
  pump->stop();
  jobs_timer->stop();
  pool->shutdown();
  if (mode_notice) {
    mode_notice->hide();
    mode_notice->deleteLater();
    mode_notice = nullptr;
  }
}

}  // namespace velmora::desktop_modern
