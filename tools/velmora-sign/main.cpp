// velmora-sign --key PRIVATE.pem --payload PAYLOAD.json --out SIGNED.json
// Signs the payload bytes exactly as they stand (nothing is re-serialised).
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "foundation/errors.h"
#include "foundation/secure_crypto.h"
#include "tools/signing/envelope_signer.h"

int main(int argc, char** argv) {
  std::string key, payload, out;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--key")
      key = argv[i + 1];
    else if (flag == "--payload")
      payload = argv[i + 1];
    else if (flag == "--out")
      out = argv[i + 1];
  }
  if (key.empty() || payload.empty() || out.empty()) {
    std::cerr << "usage: velmora-sign --key PRIVATE.pem --payload PAYLOAD.json --out SIGNED.json\n";
    return 2;
  }
  try {
    std::ifstream in(payload, std::ios::binary);
    if (!in) throw velmora::OsError("cannot read " + payload);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // Refuse a payload the program would refuse anyway.
    velmora::secure_crypto::read_json(bytes.str(), 1048576);
    auto signer = velmora::signing::Signer::from_pem_file(key);
    velmora::secure_crypto::atomic_write(out, signer.envelope(bytes.str()));
    return 0;
  } catch (const velmora::Error& e) {
    std::cerr << "velmora-sign: " << e.describe() << "\n";
    return 1;
  }
}
