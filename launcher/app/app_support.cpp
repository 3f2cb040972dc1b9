/*
 * Wraps the work of the library's entries so that failures leave as a status and two fixed-size
 * texts, and passes start-up choices on to the modules that act on them. The set-up helpers keep
 * no state here; the self-check's report goes straight from the check to the caller's sink.
 */
#include "launcher/app/app_support.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "excel/term_lookup.h"
#include "excel/ui/excel_terms_ui.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "knowledge/knowledge_client_settings.h"
#include "launcher/app/hybrid_launcher_check.h"

namespace velmora::app_entry {
namespace {

// strncpy adds no terminator when text fills the buffer, so the last byte is set by hand: a size
// of 8 keeps at most 7 bytes. size must be at least 1, or size - 1 wraps.
void copy(char* to, std::size_t size, const char* text) {
  std::strncpy(to, text, size - 1);
  to[size - 1] = '\0';
}

}  // namespace

int guarded(VelmoraAppFailure* failure, const std::function<void()>& step) {
  try {
    step();
    return 0;
  } catch (const Error& e) {
    copy(failure->kind, sizeof failure->kind, e.kind());
    copy(failure->message, sizeof failure->message, e.what());
  } catch (const std::exception& e) {
    copy(failure->kind, sizeof failure->kind, "RuntimeError");
    copy(failure->message, sizeof failure->message, e.what());
  } catch (...) {
    copy(failure->kind, sizeof failure->kind, "RuntimeError");
    copy(failure->message, sizeof failure->message, "unknown failure");
  }
  return 1;
}

void apply_test_settings() {
  if constexpr (VELMORA_PACKAGED) return;
  if (const char* url = std::getenv("VELMORA_TEST_SERVICE_URL"))
    knowledge_client::set_pinned_url_for_testing(std::string(url));
}

void use_plugin_folder(const char* plugin_folder) {
  if (plugin_folder != nullptr)
    QCoreApplication::setLibraryPaths(QStringList{QString::fromUtf8(plugin_folder)});
}

void install_excel() {
  excel_terms::install_provider();
  excel_terms_ui::install();
}

void report_self_check(bool online, VelmoraAppReportSink sink, void* context) {
  const std::string text = json::dump_compact(hybrid_launcher::check(online));
  // text is a local, so the pointer holds during this call; a sink that needs the report later has
  // to copy it.
  sink(context, text.data(), text.size());
}

}  // namespace velmora::app_entry
