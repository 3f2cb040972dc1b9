#include <windows.h>

#include <cstdlib>
#include <string>

#include "foundation/errors.h"
#include "foundation/platform/path_text.h"
#include "launcher/library_loader.h"
#include "windows/win32/wide.h"

namespace velmora::library_loader {
namespace {

std::wstring wide(const std::string& utf8) {
  const std::u16string text = win32::widen(utf8);
  return std::wstring(text.begin(), text.end());
}

std::string system_text(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string text(buffer != nullptr ? reinterpret_cast<const char16_t*>(buffer) : u"", length);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' '))
    text.pop_back();
  return win32::narrow(text);
}

// By full path only: the library's own folder for its dependencies, then the
// program's folder and the system's; never the working folder or PATH.
HMODULE load(const std::filesystem::path& path) {
  if (!path.is_absolute())
    throw ValueError("Library path is not absolute: " + platform::path_text(path));
  HMODULE module = LoadLibraryExW(
      path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (module == nullptr) {
    const DWORD error = GetLastError();
    throw OsError(platform::path_text(path) + ": " + system_text(error), EIO);
  }
  return module;
}

}  // namespace

void restrict_search_path() {
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

bool is_loaded(const std::string& name) {
  return GetModuleHandleW(wide(name).c_str()) != nullptr;
}

void load_for_life(const std::filesystem::path& path) {
  load(path);  // never freed
}

void* function(const std::filesystem::path& library, const char* name) {
  HMODULE module = load(library);
  FARPROC address = GetProcAddress(module, name);
  if (address == nullptr)
    throw OsError(std::string(name) + ": " + system_text(GetLastError()), EIO);
  return reinterpret_cast<void*>(address);
}

void set_environment(const char* name, const std::string& value) {
  // Qt reads its variables through the wide environment.
  SetEnvironmentVariableW(wide(name).c_str(), wide(value).c_str());
  _wputenv_s(wide(name).c_str(), wide(value).c_str());
}

void end_process(int code) {
  // Not ExitProcess: that would run each library's detach and its static
  // destructors, which may wait for a lock a stopped thread still holds.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  std::_Exit(code);
}

}  // namespace velmora::library_loader
