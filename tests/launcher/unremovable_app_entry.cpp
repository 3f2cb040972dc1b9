// The application library's self-check entry with a temporary folder that
// cannot be removed: the remover refuses as a busy folder would and leaves
// it in place. The program's self-check must fail with that error.
#include <string>
#include <system_error>

#include "launcher/app/app_entry.h"
#include "launcher/app/app_support.h"
#include "launcher/app/hybrid_launcher_check.h"

namespace app = velmora::app_entry;

extern "C" __attribute__((visibility("default"))) int velmora_app_self_check(
    int online, const char* plugin_folder, VelmoraAppReportSink sink, void* context,
    VelmoraAppFailure* failure) {
  return app::guarded(failure, [&] {
    app::apply_test_settings();
    app::use_plugin_folder(plugin_folder);
    app::install_excel();
    const std::string text = velmora::json::dump_compact(velmora::hybrid_launcher::check(
        online != 0, [](const std::filesystem::path&, std::error_code& error) {
          error = std::make_error_code(std::errc::device_or_resource_busy);
        }));
    sink(context, text.data(), text.size());
  });
}
