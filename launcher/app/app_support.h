#pragma once
// What every entry of the Qt application library does around its work: the
// catch boundary, the services installed before the desktop or the
// self-check, and the development build's test settings.
#include <functional>

#include "launcher/app/app_entry.h"

namespace velmora::app_entry {

// Runs step: 0, or 1 with the failure's kind name and message in failure.
int guarded(VelmoraAppFailure* failure, const std::function<void()>& step);

// Test seam of a development build: VELMORA_TEST_SERVICE_URL in the
// environment becomes the knowledge service's address, so tests reach their
// own loopback service. A packaged build has no such seam.
void apply_test_settings();

// The replacement plug-in folder as Qt's only library path (null: Qt's own),
// set before the application object exists.
void use_plugin_folder(const char* plugin_folder);

// The user's registered Excel lists join the operator's priority list, and
// the pages' Excel buttons open the import dialog.
void install_excel();

// Runs the self-check and hands its report to sink as JSON text.
void report_self_check(bool online, VelmoraAppReportSink sink, void* context);

}  // namespace velmora::app_entry
