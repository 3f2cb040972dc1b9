// velmora-sign --key PRIVATE.pem --payload PAYLOAD.json --out SIGNED.json
// Signs the payload bytes exactly as they stand (nothing is re-serialised).
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "foundation/errors.h"
#include "foundation/platform/path_text.h"
#include "foundation/secure_crypto.h"
#include "tools/signing/envelope_signer.h"

namespace {

// Printed to standard output for --help and to standard error after a mistake.
constexpr const char* kUsage =
    "usage: velmora-sign --key PRIVATE.pem --payload PAYLOAD.json --out SIGNED.json\n"
    "  --key      the publisher's RSA-3072 private key (PEM)\n"
    "  --payload  the payload JSON, signed byte for byte\n"
    "  --out      where the signed envelope is written\n";

// Returns the exit code for a wrong command line, so that main can report and leave in one
// statement; failures while signing give 1 instead.
int usage(const std::string& problem) {
  std::cerr << "velmora-sign: " << problem << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The map is both the list of known flags and the store of their values. An empty string means
  // "not given yet", which is why an empty value is refused below.
  std::map<std::string, std::string> values = {{"--key", ""}, {"--payload", ""}, {"--out", ""}};
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    if (flag == "--help" || flag == "-h") {
      std::cout << kUsage;
      return 0;
    }
    auto known = values.find(flag);
    // A mistyped flag must not be skipped: the envelope would be signed anyway.
    if (known == values.end()) return usage("unknown argument \"" + flag + "\"");
    // Tested before argv[++i] reads the value.
    if (i + 1 >= argc) return usage(flag + " needs a value");
    if (!known->second.empty()) return usage(flag + " is given twice");
    known->second = argv[++i];
    if (known->second.empty()) return usage(flag + " needs a value");
  }
  // The map is sorted by flag, so with nothing given the first complaint is about --key, then
  // --out, then --payload.
  for (const auto& [flag, value] : values)
    if (value.empty()) return usage(flag + " is required");
  const std::string& key = values["--key"];
  const std::string& payload = values["--payload"];
  const std::string& out = values["--out"];
  try {
    // Binary mode keeps line ends as they are; a translated one would change the bytes that get
    // signed.
    std::ifstream in(velmora::platform::to_path(payload), std::ios::binary);
    if (!in) throw velmora::OsError("cannot read " + payload);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // Refuse a payload the program would refuse anyway.
    velmora::secure_crypto::read_json(bytes.str(), 1048576);
    // The private key is loaded only after the payload has passed, and the output is written only
    // once the envelope is complete.
    auto signer = velmora::signing::Signer::from_pem_file(velmora::platform::to_path(key));
    velmora::secure_crypto::atomic_write(velmora::platform::to_path(out),
                                         signer.envelope(bytes.str()));
    return 0;
  } catch (const velmora::Error& e) {
    // Both handlers only print; control then reaches the return of 1 below.
    std::cerr << "velmora-sign: " << e.describe() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "velmora-sign: " << e.what() << "\n";
  }
  return 1;
}
