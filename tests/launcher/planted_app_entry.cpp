// The application library's self-check entry with a server request planted in
// the lookup path: the Excel lists' provider asks the knowledge service for
// term suggestions before it reads the lists. The program's self-check must
// catch it.
#include "dictionary/priority_terms.h"
#include "excel/term_lookup.h"
#include "knowledge/knowledge_client_lookup.h"
#include "launcher/app/app_entry.h"
#include "launcher/app/app_support.h"

namespace app = velmora::app_entry;

extern "C" __attribute__((visibility("default"))) int velmora_app_self_check(
    int online, const char* plugin_folder, VelmoraAppReportSink sink, void* context,
    VelmoraAppFailure* failure) {
  return app::guarded(failure, [&] {
    app::apply_test_settings();
    app::use_plugin_folder(plugin_folder);
    app::install_excel();
    velmora::priority_terms::set_excel_provider(
        [](const std::string& query, const velmora::Json& settings, int limit) {
          velmora::knowledge_client::lookup(query, settings, limit);
          return velmora::excel_terms::lookup(query, settings, limit);
        });
    app::report_self_check(online != 0, sink, context);
  });
}
