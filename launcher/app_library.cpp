/*
 * Reaches the Qt application library through functions looked up by name in the program folder and
 * turns its plain C results back into C++ ones. Arguments go over as pointers that stay owned
 * here, and failures come back as a status with texts that check rethrows. The self-check's report
 * returns through a callback that fills a local string, which is then parsed.
 */
#include "launcher/app_library.h"

#include <algorithm>
#include <string>

#include "foundation/errors.h"
#include "foundation/platform/path_text.h"
#include "launcher/app/app_entry.h"
#include "launcher/library_loader.h"

namespace velmora::app_library {
namespace {

// A failure inside the library, kept under the kind name it had there.
class LibraryError : public Error {
 public:
  LibraryError(std::string kind, const std::string& message)
      : Error(message), kind_(std::move(kind)) {}
  // The pointer belongs to this exception object, so it is valid as long as the exception is.
  const char* kind() const noexcept override { return kind_.c_str(); }

 private:
  std::string kind_;
};

// failure is taken by reference, so the texts are read after the entry has filled them, in
// whatever order the call's arguments are evaluated.
void check(int status, const VelmoraAppFailure& failure) {
  if (status != 0) throw LibraryError(failure.kind, failure.message);
}

// context is the std::string whose address self_check passes. assign copies the bytes, since the
// sender's text need not outlive the call, and a second call would replace the first text.
void collect(void* context, const char* text, std::size_t size) {
  static_cast<std::string*>(context)->assign(text, size);
}

}  // namespace

std::string file_name() {
#ifdef _WIN32
  return "velmora_app.dll";
#else
  return "libvelmora_app.so";
#endif
}

void initialize(const std::filesystem::path& program_folder) {
  // decltype takes the signature from the declaration in app_entry.h, so the two agree on the
  // parameters; the name in quotes has to match by hand.
  auto entry = reinterpret_cast<decltype(&velmora_app_initialize)>(library_loader::function(
      program_folder / platform::to_path(file_name()), "velmora_app_initialize"));
  // The braces zero the structure, so both texts read as empty strings until the library writes
  // them.
  VelmoraAppFailure failure{};
  check(entry(&failure), failure);
}

void run(const std::filesystem::path& program_folder, const std::vector<std::string>& arguments,
         const std::filesystem::path& plugin_folder) {
  auto entry = reinterpret_cast<decltype(&velmora_app_run)>(
      library_loader::function(program_folder / platform::to_path(file_name()), "velmora_app_run"));
  // Holds pointers into arguments, which must stay unchanged during the call. No null entry ends
  // the list; the count tells its length.
  std::vector<const char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  // Named so that the c_str pointer lasts through the call. An empty path is passed as null, which
  // leaves Qt's own library paths in place.
  std::string plugins = platform::path_text(plugin_folder);
  VelmoraAppFailure failure{};
  check(entry(static_cast<int>(argv.size()), argv.data(),
              plugins.empty() ? nullptr : plugins.c_str(), &failure),
        failure);
}

std::size_t threads_left(const std::filesystem::path& program_folder) {
  auto entry = reinterpret_cast<decltype(&velmora_app_threads_left)>(library_loader::function(
      program_folder / platform::to_path(file_name()), "velmora_app_threads_left"));
  // A negative result is raised to 0 before the conversion; -1 would otherwise become a huge
  // unsigned count.
  return static_cast<std::size_t>(std::max(0, entry()));
}

Json self_check(const std::filesystem::path& program_folder, bool online,
                const std::filesystem::path& plugin_folder) {
  auto entry = reinterpret_cast<decltype(&velmora_app_self_check)>(library_loader::function(
      program_folder / platform::to_path(file_name()), "velmora_app_self_check"));
  std::string plugins = platform::path_text(plugin_folder);
  std::string report;
  VelmoraAppFailure failure{};
  check(entry(online ? 1 : 0, plugins.empty() ? nullptr : plugins.c_str(), &collect, &report,
              &failure),
        failure);
  // The library's own text: no cap beyond its length.
  return json::parse(report, {.maximum = report.size(), .detect_encoding = false});
}

}  // namespace velmora::app_library
