#include "launcher/app/app_entry.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "dictionary/autocomplete_store.h"
#include "excel/term_lookup.h"
#include "excel/ui/excel_terms_ui.h"
#include "foundation/errors.h"
#include "launcher/app/desktop_run.h"

namespace {

void copy(char* to, std::size_t size, const char* text) {
  std::strncpy(to, text, size - 1);
  to[size - 1] = '\0';
}

template <typename Step>
int guarded(VelmoraAppFailure* failure, Step step) {
  try {
    step();
    return 0;
  } catch (const velmora::Error& e) {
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

}  // namespace

extern "C" __attribute__((visibility("default"))) int velmora_app_initialize(
    VelmoraAppFailure* failure) {
  return guarded(failure, [] {
    velmora::autocomplete_store::initialize();
    // The user's registered Excel lists join the operator's priority list.
    velmora::excel_terms::install_provider();
    // The pages' Excel buttons open the import dialog.
    velmora::excel_terms_ui::install();
  });
}

extern "C" __attribute__((visibility("default"))) int velmora_app_run(int argc,
                                                                      const char* const* argv,
                                                                      const char* plugin_folder,
                                                                      VelmoraAppFailure* failure) {
  return guarded(failure, [&] {
    // The replacement plug-ins are Qt's only library path, set before the
    // application object exists.
    if (plugin_folder != nullptr)
      QCoreApplication::setLibraryPaths(QStringList{QString::fromUtf8(plugin_folder)});
    std::vector<std::string> arguments(argv, argv + argc);
    velmora::app_entry::desktop_run(arguments);
  });
}
