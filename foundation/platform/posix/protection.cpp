// Data protection where DPAPI does not exist: AES-256-GCM under a per-user
// key file (mode 0600 from its creation, outside the configuration folder),
// the entropy value bound in as associated data.
#include "foundation/platform/protection.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "foundation/platform/folders.h"

namespace velmora::platform {
namespace {

// A sealed blob is this mark (4 bytes), the nonce (12), the ciphertext, as long as the plain text,
// and the tag (16): a 10-byte secret becomes 42 bytes. seal() and open_sealed() must agree on this
// layout.
const std::string_view kMagic = "VLP1";
constexpr std::size_t kKeySize = 32, kNonceSize = 12, kTagSize = 16;

// Wipes a buffer so a copy of secret bytes does not linger.
void wipe(std::string& s) {
  OPENSSL_cleanse(s.data(), s.size());
}

// A key that wipes itself.
struct Key {
  std::string bytes;
  ~Key() { wipe(bytes); }
};

std::filesystem::path key_file() {
  return user_data_folder() / "velmora" / "user-protection.key";
}

// Empty when the file is missing; nullopt when it is there but unusable.
std::optional<std::string> read_key(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  // Only a missing file lets user_key() go on to make a key. Any other failure, such as a symbolic
  // link refused by O_NOFOLLOW, gives nullopt and ends the attempt.
  if (fd < 0) return errno == ENOENT ? std::optional<std::string>("") : std::nullopt;
  struct stat st {};
  std::string key(kKeySize, '\0');
  // The checks run on the open descriptor, so they hold for the very file that is read. Any group
  // or other permission bit refuses it: mode 0600 passes, 0640 leaves 040 and fails. A file
  // shorter than 32 bytes fails the read.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
            (st.st_mode & 077) == 0 &&
            ::read(fd, key.data(), kKeySize) == static_cast<ssize_t>(kKeySize);
  ::close(fd);
  if (ok) return key;
  wipe(key);
  return std::nullopt;
}

std::optional<std::string> user_key() {
  const std::filesystem::path file = key_file();
  std::optional<std::string> key = read_key(file);
  // Returns both a usable key and the nullopt of an unusable file; only the empty string, a
  // missing file, goes on to create one.
  if (!key || !key->empty()) return key;
  // First use: write a fresh key under a private name (created 0600 and
  // exclusively), then link it into place so two processes starting together
  // agree on one key.
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  ::chmod(file.parent_path().c_str(), 0700);
  Key fresh{std::string(kKeySize, '\0')};
  if (RAND_bytes(reinterpret_cast<unsigned char*>(fresh.bytes.data()), kKeySize) != 1)
    return std::nullopt;
  std::filesystem::path staging = file;
  // Process 4711 stages in user-protection.key.4711.new. It lies in the key's own folder because a
  // hard link cannot cross file systems.
  staging += "." + std::to_string(::getpid()) + ".new";
  int fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  // The bytes are synced before the link, so the final name never refers to a key that was only
  // partly written.
  bool written = fd >= 0 &&
                 ::write(fd, fresh.bytes.data(), kKeySize) == static_cast<ssize_t>(kKeySize) &&
                 ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  // link fails when the name exists, whereas rename would replace a key that another process may
  // already have sealed data with.
  bool linked = written && ::link(staging.c_str(), file.c_str()) == 0;
  ::unlink(staging.c_str());
  if (linked) return fresh.bytes;
  key = read_key(file);  // another process won the race
  // Empty here means there is still no key file, so the link failed for another reason than a lost
  // race.
  if (!key || key->empty()) return std::nullopt;
  return key;
}

using Context = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}
unsigned char* bytes(std::string& s) {
  return reinterpret_cast<unsigned char*>(s.data());
}

// Encrypts plain and authenticates aad along with it; aad itself is not stored, so the opener must
// supply the same bytes.
std::optional<std::string> seal(std::string_view plain, const std::string& key,
                                std::string_view aad) {
  std::string nonce(kNonceSize, '\0');
  // GCM must not repeat a nonce under one key, so each call draws a new one. Sealing the same text
  // twice therefore gives different blobs.
  if (RAND_bytes(bytes(nonce), kNonceSize) != 1) return std::nullopt;
  std::string body(plain.size(), '\0');
  unsigned char tag[kTagSize];
  Context ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int n = 0, m = 0;
  // The order matters: the associated data goes in first, with a null output, then the text, and
  // the tag can be read only after the final step. The second update overwrites n, which then
  // counts body bytes.
  bool ok =
      ctx &&
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &n, bytes(aad), static_cast<int>(aad.size())) == 1 &&
      EVP_EncryptUpdate(ctx.get(), bytes(body), &n, bytes(plain), static_cast<int>(plain.size())) ==
          1 &&
      EVP_EncryptFinal_ex(ctx.get(), bytes(body) + n, &m) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
  if (!ok) return std::nullopt;
  std::string out(kMagic);
  out += nonce;
  out += body;
  out.append(reinterpret_cast<const char*>(tag), kTagSize);
  return out;
}

std::optional<std::string> open_sealed(std::string_view blob, const std::string& key,
                                       std::string_view aad) {
  // The smallest blob is 4 + 12 + 16 = 32 bytes, the sealed form of an empty text. Anything
  // shorter would make the body length below wrap around.
  if (blob.size() < kMagic.size() + kNonceSize + kTagSize ||
      blob.substr(0, kMagic.size()) != kMagic)
    return std::nullopt;
  std::string_view nonce = blob.substr(kMagic.size(), kNonceSize);
  std::string_view body =
      blob.substr(kMagic.size() + kNonceSize, blob.size() - kMagic.size() - kNonceSize - kTagSize);
  // Copied because the control call takes a writable pointer.
  std::string tag(blob.substr(blob.size() - kTagSize));
  std::string plain(body.size(), '\0');
  Context ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int n = 0, m = 0;
  // The expected tag must be set before the final step, which compares it. Until that succeeds the
  // bytes in plain are unverified, so they are returned only when every step passed.
  bool ok =
      ctx &&
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) == 1 &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &n, bytes(aad), static_cast<int>(aad.size())) == 1 &&
      EVP_DecryptUpdate(ctx.get(), bytes(plain), &n, bytes(body), static_cast<int>(body.size())) ==
          1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + n, &m) == 1;
  if (ok) return plain;
  wipe(plain);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> protect_for_user(std::string_view raw, std::string_view entropy) {
  std::optional<std::string> key = user_key();
  if (!key) return std::nullopt;
  // From here the key is wiped on every way out, whether sealing succeeds or not.
  Key held{std::move(*key)};
  return seal(raw, held.bytes, entropy);
}

std::optional<std::string> unprotect_for_user(std::string_view blob, std::string_view entropy) {
  // Where no key file exists yet this creates one; a blob sealed under another key then fails its
  // tag check.
  std::optional<std::string> key = user_key();
  if (!key) return std::nullopt;
  Key held{std::move(*key)};
  return open_sealed(blob, held.bytes, entropy);
}

}  // namespace velmora::platform
