// Data protection for the current user. On these machines it is AES-256-GCM
// with a per-user key file (mode 0600, outside the configuration folder) and
// the build's entropy as associated data; the Windows build calls DPAPI
// through the platform facade instead.
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "foundation/errors.h"
#include "foundation/secure_crypto.h"

namespace velmora::secure_crypto {
namespace {

const char* const kRefused = "이 Windows 사용자에서 보호된 열쇠를 열 수 없습니다.";
const std::string_view kMagic = "VLP1";
constexpr std::size_t kKeySize = 32, kNonceSize = 12, kTagSize = 16;

std::filesystem::path home() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (passwd* pw = ::getpwuid(::getuid())) return pw->pw_dir;
  throw OsError(kRefused);
}

std::filesystem::path key_file() {
  return home() / ".local/share/velmora/user-protection.key";
}

// Wipes a buffer so a copy of secret bytes does not linger.
void wipe(std::string& s) {
  OPENSSL_cleanse(s.data(), s.size());
}

std::string read_key(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  struct stat st {};
  std::string key(kKeySize, '\0');
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
            (st.st_mode & 077) == 0 &&
            ::read(fd, key.data(), kKeySize) == static_cast<ssize_t>(kKeySize);
  ::close(fd);
  if (!ok) {
    wipe(key);
    throw OsError(kRefused);
  }
  return key;
}

std::string user_key() {
  std::filesystem::path file = key_file();
  std::string key = read_key(file);
  if (!key.empty()) return key;
  // First use: write a fresh key under a private name, then link it into
  // place so two processes starting together agree on one key.
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  ::chmod(file.parent_path().c_str(), 0700);
  key.assign(kKeySize, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeySize) != 1)
    throw OsError(kRefused);
  std::filesystem::path staging = file;
  staging += "." + std::to_string(::getpid()) + ".new";
  int fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool written = fd >= 0 && ::write(fd, key.data(), kKeySize) == static_cast<ssize_t>(kKeySize) &&
                 ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  bool linked = written && ::link(staging.c_str(), file.c_str()) == 0;
  ::unlink(staging.c_str());
  if (linked) return key;
  wipe(key);
  key = read_key(file);  // another process won the race
  if (key.empty()) throw OsError(kRefused);
  return key;
}

std::string seal(std::string_view plain, const std::string& key, const std::string& aad) {
  std::string out(kMagic);
  std::string nonce(kNonceSize, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceSize);
  out += nonce;
  std::string body(plain.size(), '\0');
  unsigned char tag[kTagSize];
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0, m = 0;
  bool ok = ctx &&
            EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                               reinterpret_cast<const unsigned char*>(key.data()),
                               reinterpret_cast<const unsigned char*>(nonce.data())) == 1 &&
            EVP_EncryptUpdate(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(aad.data()),
                              static_cast<int>(aad.size())) == 1 &&
            EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(body.data()), &n,
                              reinterpret_cast<const unsigned char*>(plain.data()),
                              static_cast<int>(plain.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(body.data()) + n, &m) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) throw OsError(kRefused);
  out += body;
  out.append(reinterpret_cast<const char*>(tag), kTagSize);
  return out;
}

std::string open_sealed(std::string_view blob, const std::string& key, const std::string& aad) {
  if (blob.size() < kMagic.size() + kNonceSize + kTagSize ||
      blob.substr(0, kMagic.size()) != kMagic)
    throw OsError(kRefused);
  std::string_view nonce = blob.substr(kMagic.size(), kNonceSize);
  std::string_view body =
      blob.substr(kMagic.size() + kNonceSize, blob.size() - kMagic.size() - kNonceSize - kTagSize);
  std::string tag(blob.substr(blob.size() - kTagSize));
  std::string plain(body.size(), '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0, m = 0;
  bool ok = ctx &&
            EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                               reinterpret_cast<const unsigned char*>(key.data()),
                               reinterpret_cast<const unsigned char*>(nonce.data())) == 1 &&
            EVP_DecryptUpdate(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(aad.data()),
                              static_cast<int>(aad.size())) == 1 &&
            EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &n,
                              reinterpret_cast<const unsigned char*>(body.data()),
                              static_cast<int>(body.size())) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
            EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + n, &m) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) {
    wipe(plain);
    throw OsError(kRefused);
  }
  return plain;
}

}  // namespace

std::string protect(std::string_view raw, bool decrypt) {
  return protect(raw, decrypt, entropy());
}

std::string protect(std::string_view raw, bool decrypt, std::string_view entropy_value) {
  std::string key = user_key();
  std::string aad(entropy_value);
  try {
    std::string result = decrypt ? open_sealed(raw, key, aad) : seal(raw, key, aad);
    wipe(key);
    return result;
  } catch (...) {
    wipe(key);
    throw;
  }
}

}  // namespace velmora::secure_crypto
