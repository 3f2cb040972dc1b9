#pragma once
// The attributes and reparse tag of an entry itself, never of what a link
// leads to, for the seam's link rule (reparse_points.h).
#include <windows.h>

#include <filesystem>

#include "foundation/platform/reparse_points.h"

namespace velmora::platform::windows {

// By name. False with GetLastError() set when the entry cannot be examined.
bool entry_attributes(const std::filesystem::path& path, EntryAttributes& entry);
// By a handle opened with FILE_FLAG_OPEN_REPARSE_POINT. Wine's handles do not
// show the reparse attribute of a link the host made; its name does.
bool handle_attributes(HANDLE handle, EntryAttributes& entry);

}  // namespace velmora::platform::windows
