// The signed update manifest: every test in a fixed order, the signature before
// any member of the payload is read.
#include <openssl/sha.h>

#include <cstring>

#include "foundation/errors.h"
#include "foundation/release_info.h"
#include "foundation/secure_crypto.h"
#include "updates/update_service.h"
#include "windows/win32/api.h"
#include "windows/win32/constants.h"

namespace velmora::update_service {
namespace {

// Decides whether raw manifest bytes announce a newer release that may be installed. The outer
// JSON object carries two encoded strings; the decoded payload is verified against the pinned key
// through the Windows cryptography API, and the same bytes are then parsed as a second JSON
// object. Its address and file name must equal the ones built here from the announced version, so
// they cannot point elsewhere. The result is the payload when it is newer, no value when it is
// not, and an exception for anything refused.
const char* const kFormat = "업데이트 정보 형식이 잘못되었습니다.";
const char* const kVersion = "버전 정보를 확인할 수 없습니다.";

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Lowest byte first whatever the host's byte order: 2048 (0x800) is written as 00 08 00 00.
void put_ulong(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// BCRYPT_RSAKEY_BLOB: six little-endian fields, exponent, modulus.
std::string key_blob(const std::string& modulus, const std::string& exponent) {
  std::string blob;
  put_ulong(blob, win32::BCRYPT_RSAPUBLIC_MAGIC);
  // The key length is in bits, the two lengths after it in bytes: a 256-byte modulus gives 2048,
  // then 256.
  put_ulong(blob, static_cast<std::uint32_t>(modulus.size() * 8));
  put_ulong(blob, static_cast<std::uint32_t>(exponent.size()));
  put_ulong(blob, static_cast<std::uint32_t>(modulus.size()));
  // The last two fields are the lengths of the primes, which a public key does not carry.
  put_ulong(blob, 0);
  put_ulong(blob, 0);
  return blob + exponent + modulus;
}

// Counts the bytes that do not continue a UTF-8 sequence (10xxxxxx), so "버전" is 2 although it
// takes 6 bytes. The limit on notes is thus in characters.
std::size_t code_points(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text)
    count += (c & 0xC0) != 0x80;
  return count;
}

// Upper-case hex is refused, so a digest has one spelling.
bool is_sha256(const std::string& text) {
  if (text.size() != 64) return false;
  for (char c : text)
    if (!is_digit(c) && !(c >= 'a' && c <= 'f')) return false;
  return true;
}

// Accepts 1 to high. Unsigned values are compared as unsigned, because one above the signed range,
// such as 9223372036854775808, would turn negative in an int64. high must not be negative.
bool integer_in(const Json& value, std::int64_t high) {
  if (!json::is_integer(value)) return false;
  if (value.is_number_unsigned()) {
    std::uint64_t n = value.get<std::uint64_t>();
    return n > 0 && n <= std::uint64_t(high);
  }
  std::int64_t n = value.get<std::int64_t>();
  return n > 0 && n <= high;
}

// A missing member and one of another type both come back as empty text.
std::string text_member(const Json& payload, const char* name) {
  if (!payload.contains(name) || !payload[name].is_string()) return {};
  return payload[name].get<std::string>();
}

}  // namespace

std::string release_filename(std::string_view value) {
  return "Velmora-Pharmacist-Setup-" + std::string(value) + ".exe";
}

std::string release_url(std::string_view value) {
  return release_base() + "/releases/download/pharmacist-v" + std::string(value) + "/" +
         release_filename(value);
}

// Takes exactly three dotted numbers: "1.4.2" gives 1, 4, 2, while "1.4", "01.4.2" and "1.4.2b"
// are refused. With no leading zeros a version has one spelling, so its text can be put into
// addresses and file names as it stands.
Version version(const Json& value) {
  if (!value.is_string()) throw ValueError(kVersion);
  const std::string text = value.get<std::string>();
  Version parts{};
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    std::size_t start = at;
    while (at < text.size() && is_digit(text[at]))
      ++at;
    std::size_t length = at - start;
    // Five digits at most keep std::stoi in range. 70000 passes here and is refused by the range
    // test below with its own message.
    if (length == 0 || length > 5 || (length > 1 && text[start] == '0')) throw ValueError(kVersion);
    parts[i] = std::stoi(text.substr(start, length));
    if (i < 2) {
      if (at >= text.size() || text[at] != '.') throw ValueError(kVersion);
      ++at;
    }
  }
  if (at != text.size()) throw ValueError(kVersion);
  for (int part : parts)
    if (part > 65535) throw ValueError("버전 범위를 벗어났습니다.");
  return parts;
}

void verify_signature(std::string_view payload, std::string_view signature) {
  secure_crypto::PublicKey key = secure_crypto::pinned_public_key();
  const std::string modulus = secure_crypto::decode(key.modulus_b64);
  const std::string exponent = secure_crypto::decode(key.exponent_b64);
  // The modulus must have at least 2048 bits, and an RSA signature is as long as its modulus; both
  // are tested before a handle is opened.
  if (modulus.size() < 256 || signature.size() != modulus.size())
    throw ValueError("업데이트 서명이 올바르지 않습니다.");
  const std::string blob = key_blob(modulus, exponent);
  win32::Api& api = win32::api();
  win32::BCRYPT_ALG_HANDLE provider = nullptr;
  win32::BCRYPT_KEY_HANDLE handle = nullptr;
  // Handles are released on every path before a failure reaches the caller.
  struct Release {
    // The handles are held by reference, so the destructor sees the values set after this point.
    // The key goes before the provider it was imported into.
    win32::Api& api;
    win32::BCRYPT_ALG_HANDLE& provider;
    win32::BCRYPT_KEY_HANDLE& handle;
    ~Release() {
      if (handle) api.BCryptDestroyKey(handle);
      if (provider) api.BCryptCloseAlgorithmProvider(provider, 0);
    }
  } release{api, provider, handle};
  if (api.BCryptOpenAlgorithmProvider(&provider, u"RSA", nullptr, 0) != 0) {
    // Cleared so that Release does not close a handle the failed call may have left behind.
    provider = nullptr;
    throw OsError("RSA 검증을 시작하지 못했습니다.");
  }
  if (api.BCryptImportKeyPair(provider, nullptr, u"RSAPUBLICBLOB", &handle,
                              reinterpret_cast<const win32::BYTE*>(blob.data()),
                              static_cast<win32::ULONG>(blob.size()), 0) != 0) {
    handle = nullptr;
    throw ValueError("업데이트 공개키를 확인할 수 없습니다.");
  }
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), digest);
  win32::BCRYPT_PKCS1_PADDING_INFO padding;
  // Must name the hash computed above, since PKCS #1 padding holds the hash's identifier along
  // with the digest.
  padding.pszAlgId = u"SHA256";
  if (api.BCryptVerifySignature(handle, &padding, digest, sizeof digest,
                                reinterpret_cast<const win32::BYTE*>(signature.data()),
                                static_cast<win32::ULONG>(signature.size()),
                                win32::BCRYPT_PAD_PKCS1) != 0)
    throw ValueError("업데이트 서명이 일치하지 않아 설치를 중단했습니다.");
}

std::optional<Json> parse_manifest(std::string_view raw, std::string_view current) {
  if (raw.size() > MAX_MANIFEST) throw ValueError("업데이트 정보가 너무 큽니다.");
  // Bytes that are no text are a malformed manifest like any other, not the
  // decoder's words; syntax errors keep the reader's own.
  std::string decoded;
  try {
    decoded = json::decode_text(raw);
  } catch (const ValueError&) {
    throw ValueError(kFormat);
  }
  json::ReadOptions options;
  // Set to the text's own length, so text that grew in decoding does not hit the reader's size
  // limit.
  options.maximum = decoded.size();   // the raw bytes are bounded above
  options.reject_duplicates = false;  // the last occurrence counts
  options.detect_encoding = false;
  const Json document = json::parse(decoded, options);
  if (!document.is_object()) throw ValueError(kFormat);
  for (const char* name : {"payload", "signature"})
    if (!document.contains(name) || !document[name].is_string()) throw ValueError(kFormat);
  const std::string payload = secure_crypto::decode(document["payload"].get<std::string>());
  const std::string signature = secure_crypto::decode(document["signature"].get<std::string>());
  verify_signature(payload, signature);

  json::ReadOptions payload_options;
  payload_options.maximum = MAX_MANIFEST;
  payload_options.reject_duplicates = false;
  payload_options.detect_encoding = false;
  try {
    // Called for its exception alone; the parse below reads the payload itself.
    json::decode_text(payload);
  } catch (const ValueError&) {
    throw ValueError(kFormat);  // signed bytes that are not valid text
  }
  const Json item = json::parse(payload, payload_options);
  if (!item.is_object() || !item.contains("version")) throw ValueError(kFormat);
  // Read before the other members because the expected address and file name are built from it.
  const Version announced = version(item["version"]);
  const std::string text = item["version"].get<std::string>();

  const bool allowed = text_member(item, "product") == PRODUCT && item.contains("product") &&
                       item.contains("format") && json::number_equals(item["format"], 1) &&
                       item.contains("url") && text_member(item, "url") == release_url(text) &&
                       item.contains("purpose") && text_member(item, "purpose") == PURPOSE;
  if (!allowed) throw ValueError("허용되지 않은 업데이트입니다.");
  // A digest of the wrong type is a format error; a missing one falls to the next test and its
  // message.
  if (item.contains("sha256") && !item["sha256"].is_string()) throw ValueError(kFormat);
  if (!item.contains("filename") || text_member(item, "filename") != release_filename(text) ||
      !is_sha256(text_member(item, "sha256")))
    throw ValueError("설치파일 정보를 확인할 수 없습니다.");
  if (!item.contains("size") || !integer_in(item["size"], MAX_INSTALLER) ||
      !item.contains("unpacked_size") || !integer_in(item["unpacked_size"], MAX_UNPACKED))
    throw ValueError("설치파일 크기가 올바르지 않습니다.");
  if (item.contains("notes") &&
      (!item["notes"].is_string() || code_points(item["notes"].get<std::string>()) > MAX_NOTES))
    throw ValueError("변경 안내가 올바르지 않습니다.");
  const Version running =
      version(Json(std::string(current.empty() ? release_info::VERSION : current)));
  // Parts compare as numbers from the left: 1.10.0 is newer than 1.9.0. An equal version gives no
  // value.
  if (announced > running) return item;
  return std::nullopt;
}

}  // namespace velmora::update_service
