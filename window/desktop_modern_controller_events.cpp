// Mode hotkeys, the tray, the update checker's questions and shutting down.
#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "foundation/errors.h"
#include "foundation/workers.h"
#include "qt/kit/desktop_modern_guard.h"
#include "settings/desktop_settings.h"
#include "window/desktop_modern_controller.h"
#include "window/desktop_modern_prompts.h"

namespace velmora::desktop_modern {

bool Controller::invoke(std::optional<std::string> role, bool hide_window, bool toggle_same) {
  if (recording_shortcut_) return false;
  try {
    persist(desktop_app::toggled_settings(settings_, engine_->enabled(), role, toggle_same));
  } catch (const Error& failure) {
    if (!dynamic_cast<const OsError*>(&failure) && !dynamic_cast<const ValueError*>(&failure))
      throw;
    status->set(failure.what());
    show_settings();
    return false;
  }
  if (!window_) return true;
  window_->sync_role();
  if (hide_window) {
    hide();
    window_->show_mode_notice();
  }
  const bool pharmacist = settings_.value("role", Json()) == "pharmacist";
  window_->feedback(QString(pharmacist ? "약사용" : "의사용") +
                    (engine_->enabled() ? " 자동완성을 켰습니다." : " 자동완성을 껐습니다."));
  return true;
}

void Controller::hide() {
  if (!window_) return;
  if (native_->tray_ok())
    window_->widget().hide();
  else
    window_->widget().showMinimized();
}

void Controller::show_settings() {
  if (!window_) return;
  QWidget& widget = window_->widget();
  widget.showNormal();
  widget.raise();
  widget.activateWindow();
}

bool Controller::dialog(const std::string& kind, const QString& title, const QString& text) {
  QWidget* parent = window_ ? &window_->widget() : nullptr;
  if (kind == "askokcancel") return prompts::ok_cancel(parent, title, text);
  if (kind == "showerror")
    prompts::critical(parent, title, text);
  else
    prompts::information(parent, title, text);
  return false;
}

void Controller::close() {
  if (closed_) return;
  closed_ = true;
  // The program quits: every worker group is asked to stop before anything
  // waits for one, and all of them are waited for against one deadline.
  if (!testing_) workers::begin_quit();
  // Each step runs even when an earlier one failed: a failed step must not
  // leave the hotkeys registered and the program impossible to quit.
  std::exception_ptr first;
  const auto step = [&](const char* where, auto&& body) {
    try {
      body();
    } catch (...) {
      if (first)
        report_current_error(where);
      else
        first = std::current_exception();
    }
  };
  if (window_) step("closing the window", [&] { window_->shut_down(); });
  step("closing the engine", [&] { engine_->close(); });
  step("closing the Windows layer", [&] { native_->close(); });
  step("closing the timers", [&] { root_->destroy(); });
  if (!testing_) step("ending the event loop", [] { QApplication::quit(); });
  if (first) std::rethrow_exception(first);
}

}  // namespace velmora::desktop_modern
