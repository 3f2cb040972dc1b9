// Fuzz entry of the term-list store file: any bytes as a role's stored file,
// loaded and indexed by a lookup. Refusals are expected; crashes are not.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "excel/term_lookup.h"
#include "excel/term_store.h"
#include "foundation/errors.h"

namespace {

// A private folder for the whole run, removed when the process ends.
struct Folder {
  Folder() {
    path = std::filesystem::temp_directory_path() /
           ("velmora-store-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    velmora::excel_terms::set_base_folder(path);
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

const std::filesystem::path& folder() {
  static const Folder instance;
  return instance.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::filesystem::path file = folder() / "excel-terms-physician.json";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  try {
    velmora::excel_terms::lookup("a", velmora::Json{{"excluded", {"b"}}}, 10);
    velmora::excel_terms::change("physician", "x");
  } catch (const velmora::Error&) {
  }
  return 0;
}
