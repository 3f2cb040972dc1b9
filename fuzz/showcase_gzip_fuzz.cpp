// The compressed catalog. The first byte chooses what the rest is: bytes fed
// to the unpacker as they come, or content that the harness packs as one gzip
// member (which must come back whole), as two members, or cut short (both of
// which must be refused).
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/errors.h"
#include "foundation/secure_crypto.h"
#include "showcase/showcase_updates.h"

namespace {

namespace su = velmora::showcase_updates;

// A small cap keeps each run quick; the cap logic is the same at any size.
constexpr std::size_t kCap = 1 << 20;

std::string gzip(std::string_view bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    __builtin_trap();
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) __builtin_trap();
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

bool refused(std::string_view raw) {
  try {
    su::inflate_gzip(raw, kCap);
  } catch (const velmora::ValueError&) {
    return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      try {
        const std::string text = su::inflate_gzip(rest, kCap);
        if (text.size() > kCap) __builtin_trap();
        velmora::secure_crypto::read_json(text, kCap);
      } catch (const velmora::ValueError&) {
      }
      break;
    case 1: {
      const std::string packed = gzip(rest);
      if (su::inflate_gzip(packed, rest.size()) != rest) __builtin_trap();
      try {
        su::unpack_catalog(packed);
      } catch (const velmora::ValueError&) {
      }
      break;
    }
    case 2:
      if (!refused(gzip(rest) + gzip(rest))) __builtin_trap();
      break;
    default: {
      const std::string packed = gzip(rest);
      if (!refused(std::string_view(packed).substr(0, packed.size() - 1))) __builtin_trap();
    }
  }
  return 0;
}
