// Signed showcase manifests. The first byte chooses what the rest is: an
// envelope as the service would send it (mostly refused at the signature), or
// payload bytes that the harness signs with the build's development key, so
// the payload checks behind the signature get fuzzed too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/errors.h"
#include "showcase/showcase_updates.h"
#include "tools/signing/envelope_signer.h"

namespace {

namespace su = velmora::showcase_updates;

const velmora::signing::Signer& key() {
  static const velmora::signing::Signer signer =
      velmora::signing::Signer::from_pem_file(VELMORA_DEV_PRIVATE_KEY);
  return signer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    const velmora::Json payload = su::manifest(
        data[0] % 2 == 0 ? std::string(rest) : key().envelope(rest), su::catalog_rules());
    // What passes is a complete release within its limits.
    const velmora::Json& files = payload.at("files");
    std::int64_t total = 0;
    for (const auto& item : files)
      total += item.at("size").get<std::int64_t>();
    if (total > su::MAX_TOTAL || files.size() > su::MAX_FILES) __builtin_trap();
    if (payload.at("available").get<bool>() == files.empty()) __builtin_trap();
  } catch (const velmora::ValueError&) {
  }
  return 0;
}
