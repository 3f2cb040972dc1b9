// Prepares the keys a build embeds: the pinned public signing key and the
// dictionary key. Development builds generate them once in the build folder;
// a release build hands in the real public key record and dictionary key.
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string b64(const std::vector<unsigned char>& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                          static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::vector<unsigned char> bn_bytes(const BIGNUM* bn) {
  std::vector<unsigned char> out(static_cast<size_t>(BN_num_bytes(bn)));
  BN_bn2bin(bn, out.data());
  return out;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_if_changed(const fs::path& p, const std::string& text) {
  if (fs::exists(p) && slurp(p) == text) return;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

// Very small extraction of "name": "value" from the key record file.
std::string json_member(const std::string& text, const std::string& name) {
  auto at = text.find("\"" + name + "\"");
  if (at == std::string::npos) throw std::runtime_error("key record lacks " + name);
  auto colon = text.find(':', at);
  auto open = text.find('"', colon);
  auto close = text.find('"', open + 1);
  if (colon == std::string::npos || open == std::string::npos || close == std::string::npos)
    throw std::runtime_error("malformed key record");
  return text.substr(open + 1, close - open - 1);
}

void make_key_pair(const fs::path& private_pem, const fs::path& public_json) {
  EVP_PKEY* key = EVP_RSA_gen(3072);
  if (!key) throw std::runtime_error("RSA key generation failed");
  fs::create_directories(private_pem.parent_path());
  FILE* f = std::fopen(private_pem.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + private_pem.string());
  ::chmod(private_pem.c_str(), 0600);
  PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
  BIGNUM* n = nullptr;
  BIGNUM* e = nullptr;
  EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n);
  EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &e);
  std::string record = "{\n  \"modulus\": \"" + b64(bn_bytes(n)) + "\",\n  \"exponent\": \"" +
                       b64(bn_bytes(e)) + "\"\n}\n";
  write_if_changed(public_json, record);
  BN_free(n);
  BN_free(e);
  EVP_PKEY_free(key);
}

std::string hex(const std::vector<unsigned char>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::vector<unsigned char> unhex(const std::string& text) {
  std::vector<unsigned char> out;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

std::string byte_list(const std::vector<unsigned char>& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ", ";
    out += std::to_string(bytes[i]);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    fs::path out, pinned_source, dictionary_source, public_key, dictionary_key;
    for (int i = 1; i + 1 < argc; i += 2) {
      std::string flag = argv[i];
      if (flag == "--out")
        out = argv[i + 1];
      else if (flag == "--pinned-source")
        pinned_source = argv[i + 1];
      else if (flag == "--dictionary-source")
        dictionary_source = argv[i + 1];
      else if (flag == "--public-key")
        public_key = argv[i + 1];
      else if (flag == "--dictionary-key")
        dictionary_key = argv[i + 1];
      else
        throw std::runtime_error("unknown flag " + flag);
    }
    if (out.empty() || pinned_source.empty() || dictionary_source.empty())
      throw std::runtime_error(
          "usage: velmora-keygen --out DIR --pinned-source F --dictionary-source F");

    if (public_key.empty()) {
      public_key = out / "public-key.json";
      if (!fs::exists(out / "signing-private.pem") || !fs::exists(public_key))
        make_key_pair(out / "signing-private.pem", public_key);
    }
    std::string record = slurp(public_key);
    write_if_changed(pinned_source,
                     "// Generated at build time.\n#include \"foundation/pinned_key.h\"\n"
                     "namespace velmora::secure_crypto {\n"
                     "const char* const PINNED_MODULUS = \"" +
                         json_member(record, "modulus") +
                         "\";\n"
                         "const char* const PINNED_EXPONENT = \"" +
                         json_member(record, "exponent") +
                         "\";\n"
                         "}\n");

    if (dictionary_key.empty()) {
      dictionary_key = out / "dictionary.key";
      if (!fs::exists(dictionary_key)) {
        std::vector<unsigned char> key(32);
        RAND_bytes(key.data(), 32);
        fs::create_directories(out);
        write_if_changed(dictionary_key, hex(key) + "\n");
        ::chmod(dictionary_key.c_str(), 0600);
      }
    }
    std::string key_hex = slurp(dictionary_key);
    while (!key_hex.empty() && (key_hex.back() == '\n' || key_hex.back() == '\r'))
      key_hex.pop_back();
    std::vector<unsigned char> key = unhex(key_hex);
    if (key.size() != 32) throw std::runtime_error("the dictionary key must be 64 hex digits");
    // Two pieces, neither of which is the key: a mask and the key under it. The
    // mask is derived from the key so that an unchanged key regenerates nothing.
    std::vector<unsigned char> mask(32), masked(32);
    std::string salted = key_hex + "/velmora-dictionary-mask";
    EVP_Digest(salted.data(), salted.size(), mask.data(), nullptr, EVP_sha256(), nullptr);
    for (size_t i = 0; i < 32; ++i)
      masked[i] = key[i] ^ mask[i];
    write_if_changed(dictionary_source,
                     "// Generated at build time.\n#include <array>\n#include <cstdint>\n"
                     "namespace velmora::autocomplete_store {\n"
                     "extern const std::array<std::uint8_t, 32> KEY_PIECE_A = {" +
                         byte_list(mask) +
                         "};\n"
                         "extern const std::array<std::uint8_t, 32> KEY_PIECE_B = {" +
                         byte_list(masked) +
                         "};\n"
                         "}\n");
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "velmora-keygen: " << e.what() << "\n";
    return 1;
  }
}
