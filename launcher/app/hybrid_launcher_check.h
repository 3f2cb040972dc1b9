#pragma once
// The built-in self-check of an installed program, run inside the Qt
// application library: UI Automation, the local lookups with every server
// request refused, the real main window in test mode, the phrase templates,
// the saved-phrase autocomplete, the compact window, the Excel import's own
// check and, online, a drug search and a section read from the knowledge
// service. The launcher has checked the program bundle before it loaded the
// library.
#include <filesystem>
#include <functional>
#include <system_error>

#include "foundation/json.h"

namespace velmora::hybrid_launcher {

// Removes a folder and everything in it, telling a failure through `error`.
// Empty: platform::remove_tree. Tests put in one that fails.
using FolderRemover = std::function<void(const std::filesystem::path&, std::error_code& error)>;

// The report, members in their fixed order, when every step passed; else the
// failure of the first step that failed. The temporary folder
// "velmora-hybrid-self-check-…" is removed in every case; a failure to
// remove it fails the check when the steps passed. Runs on the thread that
// becomes the Qt UI thread.
Json check(bool online = false, const FolderRemover& remove = {});

}  // namespace velmora::hybrid_launcher
