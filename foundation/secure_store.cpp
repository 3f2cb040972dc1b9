/*
 * Computes SHA-256 digests of files and of bytes in memory, both written as lower-case hex by one
 * helper. The data path lookup ignores its kind and hands back the fallback unchanged.
 */
#include "foundation/secure_store.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "foundation/errors.h"
#include "foundation/platform/c_file.h"
#include "foundation/platform/path_text.h"

namespace velmora::secure_store {
namespace {

std::string hex(const unsigned char* bytes, unsigned n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < n; ++i) {
    // High half first, so byte 0x0A becomes "0a" and every byte gives exactly two digits.
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

}  // namespace

std::filesystem::path data_path(const std::string&, const std::filesystem::path& fallback) {
  return fallback;
}

std::string digest(const std::filesystem::path& path) {
  // The smart pointers close the file and free the digest context on every way out, including the
  // throws below.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(platform::open_c_file(path, "rb"),
                                                       &std::fclose);
  if (!file) throw_os_error(platform::path_text(path), errno);
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
  // The file is hashed in 64 KiB pieces, so memory use does not grow with its size.
  char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, file.get())) > 0)
    EVP_DigestUpdate(ctx.get(), buf, n);
  // fread returns 0 both at the end and on an error; without this test a partly read file would
  // get a digest. EIO stands in when errno was not set.
  if (std::ferror(file.get())) throw_os_error(platform::path_text(path), errno ? errno : EIO);
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  EVP_DigestFinal_ex(ctx.get(), out, &len);
  return hex(out, len);
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  EVP_Digest(bytes.data(), bytes.size(), out, &len, EVP_sha256(), nullptr);
  return hex(out, len);
}

}  // namespace velmora::secure_store
