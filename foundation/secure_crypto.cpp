/*
 * Converts between bytes and strict Base64, and reads size-capped JSON objects. Decoding checks
 * the whole text before it produces a byte, so a refused input yields no partial result.
 */
#include "foundation/secure_crypto.h"

#include <openssl/evp.h>

#include "foundation/errors.h"

namespace velmora::secure_crypto {
namespace {

int b64_value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string encode(std::string_view bytes) {
  // Three bytes become four characters, rounded up, plus one for the NUL that EVP_EncodeBlock
  // writes. One byte needs 4 + 1 = 5, and the resize drops the NUL again.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string decode(std::string_view text) {
  if (text.empty()) return {};
  if (text.front() == '=') throw ValueError("Leading padding not allowed");
  std::size_t pad = 0;
  // Counting stops at three, enough to tell that there is too much padding; any further '=' stays
  // in body and is refused there.
  while (pad < text.size() && pad < 3 && text[text.size() - 1 - pad] == '=')
    ++pad;
  std::string_view body = text.substr(0, text.size() - pad);
  for (unsigned char c : body) {
    if (c == '=') throw ValueError("Excess data after padding");
    if (b64_value(c) < 0) throw ValueError("Only base64 data is allowed");
  }
  if (pad > 2 || text.size() % 4 != 0) throw ValueError("Incorrect padding");
  std::string out;
  out.reserve(body.size() * 3 / 4);
  unsigned buffer = 0;
  int bits = 0;
  // Each character adds six bits and a byte leaves once eight are held. "QQ==" gives 16 and 16:
  // the buffer is 1040 with 12 bits, 1040 >> 4 is 65 ('A'), and the last four bits are dropped.
  for (unsigned char c : body) {
    buffer = (buffer << 6) | static_cast<unsigned>(b64_value(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

std::string decode_member(const Json& value) {
  if (!value.is_string()) throw ValueError("암호화 파일 형식이 올바르지 않습니다.");
  return decode(value.get_ref<const std::string&>());
}

Json read_json(std::string_view raw, std::size_t maximum) {
  json::ReadOptions options;
  options.maximum = maximum;
  Json value = json::parse(raw, options);
  if (!value.is_object()) throw ValueError("파일 형식이 올바르지 않습니다.");
  return value;
}

}  // namespace velmora::secure_crypto
