/*
 * Exposes the application library through C functions with default visibility. Apart from the
 * thread count, each runs its steps inside app::guarded, which receives the caller's failure
 * record and supplies the return code. The launcher initializes first, then runs the desktop, then
 * asks for the threads left.
 */
#include "launcher/app/app_entry.h"

#include <string>
#include <vector>

#include "dictionary/autocomplete_store.h"
#include "foundation/workers.h"
#include "launcher/app/app_support.h"
#include "launcher/app/desktop_run.h"

namespace app = velmora::app_entry;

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
  // The test settings and the Excel step are not repeated here; velmora_app_initialize carries out
  // both. argv must hold argc non-null strings, which are copied before the desktop starts.
  return app::guarded(failure, [&] {
    app::use_plugin_folder(plugin_folder);
    std::vector<std::string> arguments(argv, argv + argc);
    app::desktop_run(arguments);
  });
}

extern "C" __attribute__((visibility("default"))) int velmora_app_threads_left(void) {
  return static_cast<int>(velmora::workers::threads_left_at_quit());
}

extern "C" __attribute__((visibility("default"))) int velmora_app_self_check(
    int online, const char* plugin_folder, VelmoraAppReportSink sink, void* context,
    VelmoraAppFailure* failure) {
  // Makes its own preparations but does not itself initialize the autocomplete store or start the
  // desktop.
  return app::guarded(failure, [&] {
    app::apply_test_settings();
    app::use_plugin_folder(plugin_folder);
    app::install_excel();
    app::report_self_check(online != 0, sink, context);
  });
}
