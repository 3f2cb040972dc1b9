/*
 * Finds the user's folders from the environment or the account record, and the program's file
 * through /proc.
 */
#include "foundation/platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace velmora::platform {

std::filesystem::path home_folder() {
  // An empty HOME counts as unset; the account record comes next, then the current folder.
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (passwd* pw = ::getpwuid(::getuid())) return pw->pw_dir;
  return std::filesystem::current_path();
}

std::filesystem::path user_data_folder() {
  return home_folder() / ".local" / "share";
}

std::filesystem::path executable_path() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
  // Failure gives an empty path, not an exception.
  return ec ? std::filesystem::path() : exe;
}

std::vector<std::string> program_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace velmora::platform
