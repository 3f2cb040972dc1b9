// velmora-bundle --root PROGRAM_FOLDER --key PRIVATE.pem --out bundle-integrity.json ENTRY...
// Lists every regular file under each ENTRY (a file or folder relative to the
// program folder) with its SHA-256 and signs the list for the program's
// start-up check. Links are refused: the program refuses them too.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/secure_crypto.h"
#include "foundation/secure_store.h"
#include "tools/signing/envelope_signer.h"

namespace fs = std::filesystem;
using namespace velmora;

namespace {

void add(const fs::path& root, const fs::path& path, std::vector<std::string>& names) {
  fs::file_status status = fs::symlink_status(path);
  if (fs::is_symlink(status)) throw ValueError("a link in the program folder: " + path.string());
  if (fs::is_directory(status)) {
    for (const auto& entry : fs::directory_iterator(path))
      add(root, entry.path(), names);
  } else if (fs::is_regular_file(status)) {
    names.push_back(path.lexically_relative(root).generic_string());
  } else {
    throw OsError("not a file: " + path.string());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string root, key, out;
  std::vector<std::string> entries;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    if ((flag == "--root" || flag == "--key" || flag == "--out") && i + 1 < argc)
      (flag == "--root" ? root : flag == "--key" ? key : out) = argv[++i];
    else
      entries.push_back(flag);
  }
  if (root.empty() || key.empty() || out.empty() || entries.empty()) {
    std::cerr << "usage: velmora-bundle --root FOLDER --key PRIVATE.pem --out FILE ENTRY...\n";
    return 2;
  }
  try {
    fs::path base = fs::canonical(root);
    std::vector<std::string> names;
    for (const std::string& entry : entries)
      add(base, base / entry, names);
    std::sort(names.begin(), names.end());
    Json files = Json::object();
    for (const std::string& name : names)
      files[name] = secure_store::digest(base / name);
    Json payload = Json::object();
    payload["format"] = 1;
    payload["product"] = "velmora-pharmacist";
    payload["purpose"] = "application-files";
    payload["files"] = files;
    auto signer = signing::Signer::from_pem_file(key);
    secure_crypto::atomic_write(out, signer.envelope(json::dump_compact(payload)));
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "velmora-bundle: " << e.what() << "\n";
    return 1;
  }
}
