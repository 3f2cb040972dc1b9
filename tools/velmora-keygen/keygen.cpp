// Prepares the keys a build embeds: the pinned public signing key and the
// dictionary key. Development builds generate them once in the build folder;
// a release build hands in the real public key record and dictionary key.
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/platform/path_text.h"
#include "tools/velmora-keygen/key_files.h"

namespace fs = std::filesystem;
using velmora::keygen::read_small_file;
using velmora::keygen::write_if_changed;
using velmora::keygen::write_new_file;

namespace {

// Secrets (private keys, the dictionary key and the source that rebuilds it)
// are for their owner alone; public records and sources are readable.
constexpr unsigned kSecret = 0600;
// Owner read and write, everyone else read only (rw-r--r--).
constexpr unsigned kPublic = 0644;

// EVP_EncodeBlock writes 4 characters for each started group of 3 bytes and then a terminating
// NUL, so the buffer has one byte more than the text. 384 bytes need 4 * 128 + 1 = 513; the call
// returns 512, without the NUL, and the resize drops it.
std::string b64(const std::vector<unsigned char>& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                          static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// One number of the key as big-endian bytes with no leading zeros, so a 3072-bit modulus gives 384
// bytes.
std::vector<unsigned char> rsa_number(const EVP_PKEY* key, const char* name) {
  // Starting from null makes OpenSSL allocate the number; it then belongs to this function, which
  // frees it below.
  BIGNUM* bn = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &bn) != 1 || !bn)
    throw std::runtime_error(std::string("the new key lacks its ") + name);
  std::vector<unsigned char> out(static_cast<size_t>(BN_num_bytes(bn)));
  BN_bn2bin(bn, out.data());
  BN_free(bn);
  return out;
}

// Very small extraction of "name": "value" from the key record file.
std::string json_member(const std::string& text, const std::string& name) {
  // Looks for the quoted name, the next colon, then the next pair of quotes. Escapes are not
  // interpreted: the value ends at the first quote after its opening one.
  auto at = text.find("\"" + name + "\"");
  if (at == std::string::npos) throw std::runtime_error("key record lacks " + name);
  auto colon = text.find(':', at);
  auto open = text.find('"', colon);
  auto close = text.find('"', open + 1);
  // One check covers all three searches. A search that starts at npos finds nothing, so a missing
  // colon also leaves open at npos.
  if (colon == std::string::npos || open == std::string::npos || close == std::string::npos)
    throw std::runtime_error("malformed key record");
  return text.substr(open + 1, close - open - 1);
}

// Deleters for unique_ptr, so that OpenSSL objects are released on the throwing paths too.
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};

// The private key as PEM, in memory that is wiped when freed.
void write_private_pem(const fs::path& path, EVP_PKEY* key) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_secmem()));
  // The null cipher and passphrase arguments mean the PEM is not encrypted; the file's mode is
  // what restricts access to it.
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
    throw std::runtime_error("cannot encode the private key as PEM");
  char* data = nullptr;
  // data points into the BIO's own buffer and is not a copy, so bio has to stay alive until the
  // file is written.
  long n = BIO_get_mem_data(bio.get(), &data);
  if (n <= 0 || !data) throw std::runtime_error("cannot encode the private key as PEM");
  write_new_file(path, std::string_view(data, static_cast<size_t>(n)), kSecret);
}

// Writes both halves from one fresh key. The public record holds the modulus and exponent in
// base64, under the member names that main later reads back with json_member.
void make_key_pair(const fs::path& private_pem, const fs::path& public_json) {
  std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_RSA_gen(3072));
  if (!key) throw std::runtime_error("RSA key generation failed");
  write_private_pem(private_pem, key.get());
  std::string record = "{\n  \"modulus\": \"" + b64(rsa_number(key.get(), OSSL_PKEY_PARAM_RSA_N)) +
                       "\",\n  \"exponent\": \"" +
                       b64(rsa_number(key.get(), OSSL_PKEY_PARAM_RSA_E)) + "\"\n}\n";
  write_if_changed(public_json, record, kPublic);
}

// A dangling link counts as absent: the new file replaces the link itself.
bool present(const fs::path& path) {
  // The error_code overload reports a failed lookup through its result instead of throwing; a path
  // that is not found answers false.
  std::error_code error;
  return fs::exists(fs::status(path, error));
}

// Turns 64 digits into 32 bytes, two digits at a time: "0a" gives 10 and "ff" gives 255. The check
// comes first because stoi would accept or throw on other text in its own way. Line ends count as
// wrong characters, so the caller strips them.
std::vector<unsigned char> unhex(const std::string& text) {
  if (text.size() != 64 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw std::runtime_error("the dictionary key must be 64 hex digits");
  std::vector<unsigned char> out;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

// Decimal values for an array initialiser: the bytes 1 and 255 give "1, 255".
std::string byte_list(const std::vector<unsigned char>& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ", ";
    out += std::to_string(bytes[i]);
  }
  return out;
}

constexpr const char* kUsage =
    "usage: velmora-keygen --out DIR --pinned-source FILE --dictionary-source FILE\n"
    "                      [--public-key RECORD.json] [--dictionary-key KEY.hex]\n";

}  // namespace

int main(int argc, char** argv) {
  fs::path out, pinned_source, dictionary_source, public_key, dictionary_key;
  // targets and flags run in parallel: the value of flags[at] is stored through targets[at], so a
  // new option needs an entry at the same position in both.
  fs::path* const targets[] = {&out, &pinned_source, &dictionary_source, &public_key,
                               &dictionary_key};
  const std::string flags[] = {"--out", "--pinned-source", "--dictionary-source", "--public-key",
                               "--dictionary-key"};
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    std::size_t at = 0;
    while (at < std::size(flags) && flags[at] != flag)
      ++at;
    // Three cases end here: an unknown flag, a flag at the end of the line and an empty value. The
    // order matters, as argv[i + 1] may be read only once i + 1 is known to be below argc.
    // Refusing empty values lets an empty path mean "not given" below.
    if (at == std::size(flags) || i + 1 >= argc || !*argv[i + 1]) {
      std::cerr << "velmora-keygen: "
                << (at == std::size(flags) ? "unknown argument " : "no value for ") << flag << "\n"
                << kUsage;
      return 2;
    }
    *targets[at] = velmora::platform::to_path(argv[++i]);
  }
  if (out.empty() || pinned_source.empty() || dictionary_source.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  try {
    // Without --public-key a development pair is kept in the output folder. If either half is
    // missing both are made again, since a new private key would not match an old public record.
    if (public_key.empty()) {
      public_key = out / "public-key.json";
      if (!present(out / "signing-private.pem") || !present(public_key))
        make_key_pair(out / "signing-private.pem", public_key);
    }
    // Both cases go through the file, so a generated record is read and parsed just like one that
    // was handed in.
    std::string record = read_small_file(public_key);
    write_if_changed(pinned_source,
                     "// Generated at build time.\n#include \"foundation/pinned_key.h\"\n"
                     "namespace velmora::secure_crypto {\n"
                     "const char* const PINNED_MODULUS = \"" +
                         json_member(record, "modulus") +
                         "\";\n"
                         "const char* const PINNED_EXPONENT = \"" +
                         json_member(record, "exponent") +
                         "\";\n"
                         "}\n",
                     kPublic);

    // A generated dictionary key is kept for later runs; only an absent one is created, as 32
    // random bytes stored as 64 hex digits and a newline.
    if (dictionary_key.empty()) {
      dictionary_key = out / "dictionary.key";
      if (!present(dictionary_key)) {
        std::vector<unsigned char> key(32);
        if (RAND_bytes(key.data(), 32) != 1) throw std::runtime_error("no random bytes");
        std::string text = velmora::keygen::hex(std::string_view(
                               reinterpret_cast<const char*>(key.data()), key.size())) +
                           "\n";
        write_new_file(dictionary_key, text, kSecret);
        // OPENSSL_cleanse is used because a plain fill of memory that is never read again may be
        // optimised away.
        OPENSSL_cleanse(text.data(), text.size());
        OPENSSL_cleanse(key.data(), key.size());
      }
    }
    // The newline written above, or CR LF from an editor, has to go before unhex counts the
    // digits.
    std::string key_hex = read_small_file(dictionary_key);
    while (!key_hex.empty() && (key_hex.back() == '\n' || key_hex.back() == '\r'))
      key_hex.pop_back();
    std::vector<unsigned char> key = unhex(key_hex);
    // Two pieces, neither of which is the key: a mask and the key under it. The
    // mask is derived from the key so that an unchanged key regenerates nothing.
    std::vector<unsigned char> mask(32), masked(32);
    // The hash covers the hex text, not the decoded bytes, so the same key written in capitals
    // gives another mask. The XOR of the two pieces is still the same key.
    std::string salted = key_hex + "/velmora-dictionary-mask";
    if (EVP_Digest(salted.data(), salted.size(), mask.data(), nullptr, EVP_sha256(), nullptr) != 1)
      throw std::runtime_error("cannot derive the dictionary key mask");
    // XOR undoes itself: key byte 0x0f under mask byte 0xf0 is stored as 0xff, and 0xff ^ 0xf0 is
    // 0x0f again.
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
                         "}\n",
                     kSecret);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "velmora-keygen: " << e.what() << "\n";
    return 1;
  }
}
