// The receipt of a runtime copy (".runtime-files.json"), trusted by the
// pruning of old downloads. The first byte shapes the copied tree (a link
// inside it, an empty folder); the rest is the receipt. A copy is removed only
// when the receipt names exactly its files with their digests, and a refused
// one is left whole.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "fuzz/scratch.h"
#include "updates/cache_maintenance.h"
#include "updates/runtime_receipt.h"

namespace {

using namespace velmora;
namespace fs = std::filesystem;

// The digests of the two files' contents below.
const Json& expected() {
  static const Json members{
      {"VelmoraUpdater.exe", "196c23750e800642e7c008dc0416536449f295069c8161c23283c86334f8d251"},
      {"lib/a.dll", "b718f1354f7247312eca086d9a024afe5fa717ddea5adeddd6f12bcf945b2e8c"}};
  return members;
}

void put(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

fs::path tree(int shape) {
  fs::path root = fuzzing::scratch() / "runtime";
  fs::remove_all(root);
  fs::create_directories(root / "lib");
  put(root / "VelmoraUpdater.exe", "updater");
  put(root / "lib" / "a.dll", "library");
  if (shape & 1) fs::create_symlink("VelmoraUpdater.exe", root / "link.exe");
  if (shape & 2) fs::create_directory(root / "empty");
  return root;
}

bool same_members(const Json& a, const Json& b) {
  if (!a.is_object() || a.size() != b.size()) return false;
  for (const auto& [name, value] : b.items())
    if (!a.contains(name) || a[name] != value) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view receipt(reinterpret_cast<const char*>(data) + 1, size - 1);
  const int shape = data[0] % 4;
  fs::path root = tree(shape);
  fs::path file = root / cache_maintenance::RECEIPT;
  put(file, receipt);
  fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24 * 40));
  bool removed = cache_maintenance::prune_runtime(root, cache_maintenance::now_seconds());

  Json members;
  try {
    members =
        json::parse(receipt, {.maximum = cache_maintenance::MAX_RECEIPT, .detect_encoding = false});
    // What the hand-off writes reads back as the same members.
    if (members.is_object() && json::parse(runtime_receipt::receipt_text(members)) != members)
      __builtin_trap();
  } catch (const ValueError&) {
    members = nullptr;
  }
  const bool exact = shape == 0 || shape == 2 ? same_members(members, expected()) : false;
  if (removed != exact) __builtin_trap();
  if (removed ? fs::exists(root)
              : !fs::exists(root / "VelmoraUpdater.exe") || !fs::exists(root / "lib" / "a.dll"))
    __builtin_trap();
  return 0;
}
