/*
 * Starts the user interface, runs it until the event loop ends and then waits for leftover
 * workers. run hands over to run_until_quit, which builds the application object, the controller
 * and the window, applies the command-line flags and enters the event loop. The controller, pump
 * and window are locals there, so they are destroyed before run reaches the final wait. In
 * development builds a flag also schedules a one-time report on the window that started.
 */
#include "window/desktop_modern_run.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "foundation/app_paths.h"
#include "foundation/json.h"
#include "foundation/platform/path_text.h"
#include "foundation/product_edition.h"
#include "foundation/release_info.h"
#include "foundation/secure_crypto.h"
#include "foundation/utf8.h"
#include "foundation/workers.h"
#include "qt/desktop_qt_pump.h"
#include "qt/kit/desktop_modern_app.h"
#include "qt/kit/desktop_modern_guard.h"
#include "qt/qt_paths.h"
#include "updates/ui/update_checks.h"
#include "window/desktop_modern_system_parts.h"
#include "window/desktop_modern_window.h"

namespace velmora::desktop_modern {
namespace {

bool has(const std::vector<std::string>& arguments, std::string_view flag) {
  return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
}

// Development builds: what started, and a picture of it.
void write_startup_report(ModernWindow& window, Controller& controller) {
  // A folder beside the development data, not inside it; a repeated run writes to the same two
  // file names.
  const std::filesystem::path folder = app_paths::dev_data().parent_path() / "development-check";
  std::filesystem::create_directories(folder);
  Json report = Json::object();
  report["title"] = window.windowTitle().toStdString();
  report["visible"] = window.isVisible();
  report["width"] = window.width();
  report["height"] = window.height();
  report["development"] = true;
  report["version"] = std::string(release_info::VERSION);
  report["release_updater"] = controller.updates != nullptr;
  report["registered_modes"] = controller.native().registered_modes();
  report["settings_profile"] = text::well_formed(platform::path_text(app_paths::config()));
  report["external_input_tested"] = false;
  secure_crypto::atomic_write(folder / "startup.json", json::dump_indented(report));
  window.grab().save(qt_paths::to_qstring(folder / "developer-startup.png"), "PNG");
}

// The application object, the controller and the main window, until the
// event loop ends.
void run_until_quit(const std::vector<std::string>& arguments) {
  QApplication& app = create_qt_app();
  // Locals are destroyed in reverse order: window, pump, controller. The window holds on to the
  // controller, so it must be declared after it.
  Controller controller(
      Controller::Options{false, std::nullopt, system_parts, desktop_updates::start_update_checks});
  desktop_qt_host::MessagePump pump;
  ModernWindow window(controller);
  window.resize(start_size(QGuiApplication::primaryScreen()->availableGeometry()));
  // The flag counts only in an edition without a fixed role. The changed record is adopted, not
  // persisted, and sync_role follows because the window was built with the earlier role.
  if (has(arguments, "--pharmacy") && product_edition::ROLE.empty()) {
    Json settings = controller.settings();
    settings["role"] = "pharmacist";
    controller.adopt_settings(settings);
    window.sync_role();
  }
  if (has(arguments, "--resident")) {
    // With a working tray icon the window stays hidden. Without one it starts minimized, so that
    // there is still a way to reach it.
    if (!controller.native().tray_ok()) window.showMinimized();
  } else {
    window.show();
  }
  if (app_paths::development() && has(arguments, "--startup-report")) {
    // Fires once the event loop has been running, a second after this call. Having the window as
    // context cancels it if the window goes first, and both captured locals outlive app.exec().
    QTimer::singleShot(1000, &window, [&window, &controller] {
      guarded("the start-up report", [&] { write_startup_report(window, controller); });
    });
  }
  app.exec();
}

}  // namespace

QSize start_size(const QRect& available) {
  // Leaves a margin on small screens: a work area of 1366 by 728 gives 1200 by 668, and 1920 by
  // 1040 gives the full 1200 by 820.
  return {std::min(1200, available.width() - 40), std::min(820, available.height() - 60)};
}

void run(const std::vector<std::string>& arguments) {
  // The window and the controller are gone when this returns, their worker
  // groups joined against the quit's one deadline; then whatever still runs
  // anywhere is waited for against the same deadline.
  run_until_quit(arguments);
  // Has to follow run_until_quit, whose return has already destroyed the window and the
  // controller.
  workers::end_quit();
}

}  // namespace velmora::desktop_modern
