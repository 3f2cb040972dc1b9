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
#include "foundation/platform/folders.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"
#include "foundation/secure_crypto.h"
#include "foundation/secure_store.h"
#include "tools/signing/envelope_signer.h"

namespace fs = std::filesystem;
using namespace velmora;

namespace {

// Recurses through folders and appends each regular file to names. A link or a special file
// throws, which ends the whole run before main has written any output. The path must start with
// root, because the stored name is worked out relative to it.
void add(const fs::path& root, const fs::path& path, std::vector<std::string>& names) {
  fs::file_status status = platform::link_status(path);
  if (status.type() == fs::file_type::symlink)
    throw ValueError("a link in the program folder: " + platform::path_text(path));
  if (fs::is_directory(status)) {
    for (const auto& entry : fs::directory_iterator(path))
      add(root, entry.path(), names);
  } else if (fs::is_regular_file(status)) {
    // With root /app, the file /app/lib/x.dat is stored as lib/x.dat, so the list does not depend
    // on where the folder stood when it was signed.
    names.push_back(platform::generic_path_text(path.lexically_relative(root)));
  } else {
    throw OsError("not a file: " + platform::path_text(path));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = platform::program_arguments(argc, argv);
  std::string root, key, out;
  std::vector<std::string> entries;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& flag = arguments[i];
    // The test on i + 1 keeps the read of the value inside the vector, and the ++i below steps
    // over that value so it is not taken for an entry.
    if ((flag == "--root" || flag == "--key" || flag == "--out") && i + 1 < arguments.size())
      (flag == "--root" ? root : flag == "--key" ? key : out) = arguments[++i];
    else
      entries.push_back(flag);
  }
  if (root.empty() || key.empty() || out.empty() || entries.empty()) {
    std::cerr << "usage: velmora-bundle --root FOLDER --key PRIVATE.pem --out FILE ENTRY...\n";
    return 2;
  }
  try {
    fs::path base = platform::canonical_path(platform::to_path(root));
    std::vector<std::string> names;
    for (const std::string& entry : entries)
      add(base, base / platform::to_path(entry), names);
    // A directory iterator gives no fixed order, so sorting makes repeated runs digest the files
    // in the same order. Where entries overlap, a name turns up twice here but ends as one key in
    // the JSON object.
    std::sort(names.begin(), names.end());
    Json files = Json::object();
    for (const std::string& name : names)
      files[name] = secure_store::digest(base / platform::to_path(name));
    Json payload = Json::object();
    payload["format"] = 1;
    payload["product"] = "velmora-pharmacist";
    payload["purpose"] = "application-files";
    payload["files"] = files;
    auto signer = signing::Signer::from_pem_file(platform::to_path(key));
    // Comes after all digests are taken and the key is loaded, so a failure in those steps leaves
    // an earlier output file as it was.
    secure_crypto::atomic_write(platform::to_path(out),
                                signer.envelope(json::dump_compact(payload)));
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "velmora-bundle: " << e.what() << "\n";
    return 1;
  }
}
