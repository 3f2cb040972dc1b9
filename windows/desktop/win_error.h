#pragma once
// An operating-system error from a Windows error code, worded as Windows
// words it: "[WinError <code>] <system text>".
#include "foundation/errors.h"
#include "windows/win32/types.h"

namespace velmora::desktop_win32 {

OsError windows_error(win32::DWORD code);

}  // namespace velmora::desktop_win32
