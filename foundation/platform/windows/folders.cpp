/*
 * Finds the user's home and local data folders, the path of the running executable and the
 * program's arguments. Each folder lookup tries an environment variable, then the shell, then a
 * last resort, and an empty path is the signal to go on to the next source.
 */
#include "foundation/platform/folders.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <cstdlib>

#include "foundation/platform/links.h"
#include "foundation/platform/windows/wide.h"

namespace velmora::platform {
namespace {

std::filesystem::path environment_folder(const wchar_t* name) {
  // A variable that is unset and one set to nothing both give an empty path.
  const wchar_t* value = _wgetenv(name);
  return value != nullptr && value[0] != 0 ? std::filesystem::path(value) : std::filesystem::path();
}

std::filesystem::path known_folder(const KNOWNFOLDERID& id) {
  PWSTR path = nullptr;
  std::filesystem::path out;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path))) out = path;
  // The buffer has to be released even when the call fails, and CoTaskMemFree ignores null.
  CoTaskMemFree(path);
  return out;
}

}  // namespace

std::filesystem::path home_folder() {
  // The profile folder, as USERPROFILE names it; the shell's answer otherwise.
  std::filesystem::path home = environment_folder(L"USERPROFILE");
  if (home.empty()) home = known_folder(FOLDERID_Profile);
  return home.empty() ? std::filesystem::current_path() : home;
}

std::filesystem::path user_data_folder() {
  std::filesystem::path data = environment_folder(L"LOCALAPPDATA");
  if (data.empty()) data = known_folder(FOLDERID_LocalAppData);
  return data.empty() ? home_folder() / "AppData" / "Local" : data;
}

std::filesystem::path executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    // A path that was cut returns the full buffer size, so only a smaller n is a whole path,
    // counted without its NUL. Otherwise the buffer doubles, 260 to 520 to 1040, and the call is
    // repeated.
    if (n < buffer.size()) {
      buffer.resize(n);
      std::error_code ec;
      std::filesystem::path resolved = canonical_path(buffer, ec);
      return ec ? std::filesystem::path(buffer) : resolved;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::vector<std::string> program_arguments(int, char**) {
  // argv is in the ANSI code page; the wide command line keeps every character.
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> out;
  for (int i = 0; arguments != nullptr && i < count; ++i)
    out.push_back(windows::narrow(arguments[i]));
  // The pointers and the strings they lead to share one block, so a single call frees both.
  LocalFree(arguments);
  return out;
}

}  // namespace velmora::platform
