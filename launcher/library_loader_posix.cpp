/*
 * Implements the loader calls on dlopen and dlsym. Failed loads and lookups throw OsError with the
 * loader's text, while load_for_life and function leave their libraries open.
 */
#include <dlfcn.h>

#include <cstdlib>

#include "foundation/errors.h"
#include "foundation/platform/path_text.h"
#include "launcher/library_loader.h"

namespace velmora::library_loader {
namespace {

std::string loader_error(const std::filesystem::path& path) {
  // dlerror clears its message once read, so this must run straight after the failed call; the
  // path stands in when there is no message.
  const char* text = ::dlerror();
  return text != nullptr ? text : platform::path_text(path);
}

}  // namespace

void restrict_search_path() {
  // The dynamic loader never searches the working folder by itself.
}

bool is_loaded(const std::string& name) {
  // RTLD_NOLOAD loads nothing, but a hit still adds a reference, which dlclose gives back.
  void* handle = ::dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  ::dlclose(handle);
  return true;
}

void load_for_life(const std::filesystem::path& path) {
  if (!path.is_absolute())
    throw ValueError("Library path is not absolute: " + platform::path_text(path));
  if (::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL) == nullptr) throw OsError(loader_error(path));
}

void* function(const std::filesystem::path& library, const char* name) {
  if (!library.is_absolute())
    throw ValueError("Library path is not absolute: " + platform::path_text(library));
  void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) throw OsError(loader_error(library));
  void* address = ::dlsym(handle, name);
  if (address == nullptr) throw OsError(loader_error(library));
  // The handle stays open, since closing it could unmap the code behind this address.
  return address;
}

void set_environment(const char* name, const std::string& value) {
  ::setenv(name, value.c_str(), 1);
}

void end_process(int code) {
  std::_Exit(code);
}

}  // namespace velmora::library_loader
