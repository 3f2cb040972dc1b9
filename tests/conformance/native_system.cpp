#include "tests/conformance/native_system.h"

#include <windows.h>

#include <thread>

namespace conformance {
namespace {

const wchar_t* wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

}  // namespace

void native_set_registry_string(const std::u16string& key, const std::u16string& name,
                                const std::u16string& value) {
  ::RegSetKeyValueW(HKEY_CURRENT_USER, wide(key), wide(name), REG_SZ, wide(value),
                    static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
}

void native_set_registry_dword(const std::u16string& key, const std::u16string& name,
                               unsigned long value) {
  const DWORD data = value;
  ::RegSetKeyValueW(HKEY_CURRENT_USER, wide(key), wide(name), REG_DWORD, &data, sizeof data);
}

void native_remove_registry_key(const std::u16string& key) {
  ::RegDeleteTreeW(HKEY_CURRENT_USER, wide(key));
}

void native_answer_message_box(const std::u16string& caption, int id) {
  // The box belongs to the thread that is blocked in MessageBoxW, so the
  // press comes from a thread of its own; it gives up after ten seconds.
  std::thread([caption, id] {
    for (int attempt = 0; attempt < 500; ++attempt) {
      if (HWND box = ::FindWindowW(L"#32770", wide(caption))) {
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        return;
      }
      ::Sleep(20);
    }
  }).detach();
}

}  // namespace conformance
