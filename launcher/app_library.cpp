#include "launcher/app_library.h"

#include "foundation/errors.h"
#include "launcher/app/app_entry.h"
#include "launcher/library_loader.h"

namespace velmora::app_library {
namespace {

// A failure inside the library, kept under the kind name it had there.
class LibraryError : public Error {
 public:
  LibraryError(std::string kind, const std::string& message)
      : Error(message), kind_(std::move(kind)) {}
  const char* kind() const noexcept override { return kind_.c_str(); }

 private:
  std::string kind_;
};

void check(int status, const VelmoraAppFailure& failure) {
  if (status != 0) throw LibraryError(failure.kind, failure.message);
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
  auto entry = reinterpret_cast<decltype(&velmora_app_initialize)>(
      library_loader::function(program_folder / file_name(), "velmora_app_initialize"));
  VelmoraAppFailure failure{};
  check(entry(&failure), failure);
}

void run(const std::filesystem::path& program_folder, const std::vector<std::string>& arguments,
         const std::filesystem::path& plugin_folder) {
  auto entry = reinterpret_cast<decltype(&velmora_app_run)>(
      library_loader::function(program_folder / file_name(), "velmora_app_run"));
  std::vector<const char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  std::string plugins = plugin_folder.string();
  VelmoraAppFailure failure{};
  check(entry(static_cast<int>(argv.size()), argv.data(),
              plugins.empty() ? nullptr : plugins.c_str(), &failure),
        failure);
}

}  // namespace velmora::app_library
