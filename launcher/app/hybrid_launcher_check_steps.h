#pragma once
// The steps of the self-check, each failing with its own sentence.
#include <filesystem>
#include <vector>

#include "foundation/json.h"

namespace velmora::hybrid_launcher::check_steps {

// The UI Automation client: created, bound in memory from the system's own
// type library. RuntimeError when either is not so. Returns whether the
// provider time limits read back as set (CUIAutomation8 only).
bool automation();

// The six timed lookups (milliseconds, two decimals) with the knowledge
// service's term lookup replaced by a guard that fails any server request.
std::vector<double> local_lookups();

struct WindowRecords {
  Json excel_import_check;
  Json online_reference_check;  // null unless online
};
// The main window in test mode over the folder's "settings.json" and
// "prefs.json": pages, brand assets, templates, saved phrase, compact window,
// the Excel import's check and, online, the service. Controller and window
// are closed whatever happens.
WindowRecords window(const std::filesystem::path& folder, bool online);

// The drug search, product and section read without the cache.
Json online_reference();

}  // namespace velmora::hybrid_launcher::check_steps
