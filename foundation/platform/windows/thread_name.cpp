#include "foundation/platform/thread_name.h"

#include <windows.h>

#include "foundation/platform/windows/wide.h"

namespace velmora::platform {

void name_current_thread(std::string_view name) noexcept {
  // Windows 10 1607 and later; older systems (and the headers of this
  // compiler) lack it, so it is looked up rather than linked.
  using Describe = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto describe = reinterpret_cast<Describe>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (describe == nullptr) return;
  try {
    const std::wstring wide = windows::widen(name);
    describe(GetCurrentThread(), wide.c_str());
  } catch (...) {
  }
}

}  // namespace velmora::platform
