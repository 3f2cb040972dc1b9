// The news preferences reader. The input is the file "medical-news.json". A
// file that is read must hold what the page relies on and survive a save and
// a second read unchanged; a damaged one must refuse every save and stay
// byte for byte as it was.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "fuzz/scratch.h"
#include "news/medical_news.h"

namespace {

using namespace velmora;
namespace fs = std::filesystem;

const fs::path& file() {
  static const fs::path path = [] {
    const fs::path& folder = fuzzing::scratch();
    fs::create_directories(folder / "assets");
    std::ofstream(folder / "assets" / "news-topics.json")
        << R"({"profiles": [{"id": "x", "name": "X", "query": "Q"},)"
        << R"( {"id": "pharmacy", "name": "약국", "query": "P"}],)"
        << R"( "topics": [{"id": "T", "name": "T"}]})";
    app_paths::set_root_for_testing(folder);
    return folder / "medical-news.json";
  }();
  return path;
}

std::string contents() {
  std::ifstream in(file(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(file(), std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  medical_news::Preferences preferences(file());
  if (!preferences.error().empty()) {
    try {
      preferences.set_filters("pharmacist", Json{{"specialty", "x"}});
      __builtin_trap();
    } catch (const ValueError&) {
    }
    if (contents() != bytes) __builtin_trap();
    return 0;
  }

  const Json& value = preferences.value();
  if (!value["saved"].is_object() || value["saved"].size() > medical_news::MAX_SAVED)
    __builtin_trap();
  try {
    for (const auto& [id, row] : value["saved"].items())
      if (medical_news::validated_row(row) != row || row["id"] != id) __builtin_trap();
    preferences.save(value);
  } catch (...) {
    __builtin_trap();
  }
  if (medical_news::Preferences(file()).value() != value) __builtin_trap();
  return 0;
}
