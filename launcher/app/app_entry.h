#pragma once
// The one C entry of the Qt application library, which the Qt-free launcher
// loads after the Qt libraries are chosen. No exception crosses it: a failure
// comes back as its kind name and message.
#include <cstddef>

extern "C" {

struct VelmoraAppFailure {
  char kind[64];
  char message[4096];
};

// Selects and checks the active dictionary data set. 0 on success.
int velmora_app_initialize(VelmoraAppFailure* failure);
// Creates the Qt application and runs the desktop until its event loop ends.
// plugin_folder is the replacement plug-in folder or null. 0 on success.
int velmora_app_run(int argc, const char* const* argv, const char* plugin_folder,
                    VelmoraAppFailure* failure);

// Worker threads that the desktop's quit had to let go and that may still
// run. When not 0 the program must end without running static destructors.
int velmora_app_threads_left(void);

// Receives a self-check report as JSON text.
typedef void (*VelmoraAppReportSink)(void* context, const char* text, size_t size);
// Runs the built-in self-check (online != 0: with the knowledge service) and
// hands its report to sink. plugin_folder as for velmora_app_run. 0 on success.
int velmora_app_self_check(int online, const char* plugin_folder, VelmoraAppReportSink sink,
                           void* context, VelmoraAppFailure* failure);
}
