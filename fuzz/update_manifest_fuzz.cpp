// Signed manifests, program and dictionary. The first byte chooses what the
// rest is: an envelope as a server would send it (mostly refused at the
// signature), or payload bytes that the harness signs with the build's
// development key, so the payload checks behind the signature get fuzzed too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dictionary/autocomplete_store.h"
#include "foundation/errors.h"
#include "tools/signing/envelope_signer.h"
#include "updates/update_service.h"

namespace {

const velmora::signing::Signer& key() {
  static const velmora::signing::Signer signer =
      velmora::signing::Signer::from_pem_file(VELMORA_DEV_PRIVATE_KEY);
  return signer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const int mode = data[0] % 3;
  try {
    if (mode == 0) {
      velmora::update_service::parse_manifest(rest, "1.0.0");
    } else if (mode == 1) {
      std::optional<velmora::Json> item =
          velmora::update_service::parse_manifest(key().envelope(rest), "1.0.0");
      // What passes is a complete, newer release.
      if (item && (!item->contains("sha256") || !item->contains("size"))) __builtin_trap();
    } else {
      velmora::autocomplete_store::manifest(key().envelope(rest));
    }
  } catch (const velmora::ValueError&) {
  }
  return 0;
}
