// The application library with worker threads hanging in name lookups that
// never answer (the stall shim is preloaded) when the user quits from the
// window. On the window's job pool one job waits in the shared GET, which
// gives up at the quit's stop request, and one in a plain getaddrinfo, which
// cannot; a group of its own, never joined by an owner, holds another such
// lookup. A static object's destructor writes a line that must never appear:
// the program ends without running static destructors under those threads.
#include <netdb.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <any>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "dictionary/autocomplete_store.h"
#include "foundation/workers.h"
#include "launcher/app/app_entry.h"
#include "launcher/app/app_support.h"
#include "launcher/app/desktop_run.h"
#include "net/http_get.h"
#include "tests/support/stalled_lookup.h"
#include "window/desktop_modern_window.h"

namespace app = velmora::app_entry;
namespace desktop = velmora::desktop_modern;
using velmora::testing::STALLED_DOMAIN;
using velmora::testing::stalled_lookups;

namespace {

struct StaticState {
  ~StaticState() { std::fputs("velmora-test: static state destroyed\n", stderr); }
} static_state;

void plain_lookup(const std::string& name) {
  const std::string host = name + "." + STALLED_DOMAIN;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host.c_str(), "443", nullptr, &list) == 0) ::freeaddrinfo(list);
}

void quit_once_stalled(desktop::ModernWindow* window, int count) {
  if (stalled_lookups() < count) {
    QTimer::singleShot(20, window, [window, count] { quit_once_stalled(window, count); });
    return;
  }
  std::fputs("velmora-test: quitting\n", stderr);
  std::fflush(stderr);
  window->request_quit();
}

void stall_then_quit() {
  desktop::ModernWindow* window = nullptr;
  for (QWidget* each : QApplication::topLevelWidgets())
    if (auto* found = dynamic_cast<desktop::ModernWindow*>(each)) window = found;
  if (window == nullptr) {
    QTimer::singleShot(20, stall_then_quit);
    return;
  }
  const int before = stalled_lookups();
  const auto ignore = [](std::any, std::exception_ptr) {};
  window->submit(
      "stalled-get",
      [] {
        velmora::http_get::Request get;
        get.url = std::string("https://content.") + STALLED_DOMAIN + "/";
        velmora::http_get::get(get, 100);
        return std::any();
      },
      ignore);
  window->submit(
      "stalled-lookup",
      [] {
        plain_lookup("query");
        return std::any();
      },
      ignore);
  static auto* own = new velmora::workers::Group("stalled-own");
  own->start([] { plain_lookup("own"); });
  quit_once_stalled(window, before + 3);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int velmora_app_initialize(
    VelmoraAppFailure* failure) {
  return app::guarded(failure, [] {
    app::apply_test_settings();
    velmora::autocomplete_store::initialize();
    app::install_excel();
  });
}

extern "C" __attribute__((visibility("default"))) int velmora_app_run(int argc,
                                                                      const char* const* argv,
                                                                      const char* plugin_folder,
                                                                      VelmoraAppFailure* failure) {
  return app::guarded(failure, [&] {
    app::use_plugin_folder(plugin_folder);
    // Once the application object exists, the first turn of its event loop
    // finds the window.
    qAddPreRoutine([] {
      QMetaObject::invokeMethod(QCoreApplication::instance(), stall_then_quit,
                                Qt::QueuedConnection);
    });
    app::desktop_run(std::vector<std::string>(argv, argv + argc));
  });
}

extern "C" __attribute__((visibility("default"))) int velmora_app_threads_left(void) {
  return static_cast<int>(velmora::workers::threads_left_at_quit());
}
