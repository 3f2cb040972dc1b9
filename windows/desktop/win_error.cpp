/*
 * Builds an OsError from a code and the system's text for it, stripped of surrounding white space,
 * or "Windows error" when none is left.
 */
#include "windows/desktop/win_error.h"

#include <string>

#include "foundation/text.h"
#include "windows/win32/api.h"
#include "windows/win32/wide.h"

namespace velmora::desktop_win32 {

OsError windows_error(win32::DWORD code) {
  std::string message = text::strip(win32::narrow(win32::api().FormatMessageW(code)));
  if (message.empty()) message = "Windows error";
  return OsError("[WinError " + std::to_string(code) + "] " + message);
}

}  // namespace velmora::desktop_win32
