// The signed list of the program folder's files and its path rules. The first
// byte chooses what the rest is: the list file as it lies in the folder
// (mostly refused at the signature), or payload bytes that the harness signs
// with the build's development key, so the path rules behind the signature
// get fuzzed. The folder holds files, a subfolder, a link to a file outside
// it and a link to its parent. A list that passes names only regular files
// inside the folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "foundation/errors.h"
#include "foundation/secure_crypto.h"
#include "fuzz/scratch.h"
#include "launcher/hybrid_launcher.h"
#include "tools/signing/envelope_signer.h"

namespace {

using namespace velmora;
namespace fs = std::filesystem;

const signing::Signer& key() {
  static const signing::Signer signer = signing::Signer::from_pem_file(VELMORA_DEV_PRIVATE_KEY);
  return signer;
}

void put(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every file holds "program"; so does the one outside the folder.
const fs::path& program() {
  static const fs::path folder = [] {
    fs::path root = fuzzing::scratch();
    fs::path base = root / "program";
    fs::create_directories(base / "assets");
    put(base / "velmora", "program");
    put(base / "assets" / "a.json", "program");
    put(root / "outside.dll", "program");
    fs::create_symlink(root / "outside.dll", base / "link.dll");
    fs::create_directory_symlink(root, base / "up");
    return fs::canonical(base);
  }();
  return folder;
}

bool inside(const fs::path& path, const fs::path& base) {
  fs::path rel = path.lexically_relative(base);
  return !rel.empty() && *rel.begin() != ".." && !rel.is_absolute();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const fs::path& base = program();
  const bool signed_here = data[0] % 2 == 1;
  try {
    put(base / "bundle-integrity.json", signed_here ? key().envelope(rest) : std::string(rest));
    hybrid_launcher::verify_bundle(base);
  } catch (const ValueError&) {
    return 0;
  } catch (const OsError&) {
    return 0;  // a named file that is missing or unreadable
  }
  if (!signed_here) return 0;
  const Json payload = secure_crypto::read_json(rest, 1 << 20);
  for (const auto& [name, digest] : payload["files"].items()) {
    fs::path target = base / fs::path(name).relative_path();
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(target, ec);
    if (ec || fs::is_symlink(fs::symlink_status(target)) || !fs::is_regular_file(resolved) ||
        !inside(resolved, base))
      __builtin_trap();
  }
  return 0;
}
