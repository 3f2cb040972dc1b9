#pragma once
// Conversions between the facade's types and the Windows headers' own. The
// facade keeps the 64-bit Windows layouts, so handles and records pass
// straight through; only the character type differs by name.
#include <windows.h>

namespace win32::native {

inline const wchar_t* wide(const char16_t* text) {
  return reinterpret_cast<const wchar_t*>(text);
}

inline wchar_t* wide(char16_t* text) {
  return reinterpret_cast<wchar_t*>(text);
}

// A handle of one declared type to the same handle of another.
template <class To, class From>
To cast(From handle) {
  return reinterpret_cast<To>(handle);
}

// Keeps the calling thread's last error across clean-up calls.
class KeepLastError {
 public:
  KeepLastError() : error_(::GetLastError()) {}
  ~KeepLastError() { ::SetLastError(error_); }
  KeepLastError(const KeepLastError&) = delete;
  KeepLastError& operator=(const KeepLastError&) = delete;

 private:
  DWORD error_;
};

}  // namespace win32::native
