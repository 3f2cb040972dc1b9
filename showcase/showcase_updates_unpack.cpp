// The compressed catalog: one gzip member, its output capped while it is
// inflated, so a small bomb costs at most the cap and stops there.
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>
#include <string>
#include <string_view>

#include "foundation/errors.h"
#include "foundation/secure_crypto.h"
#include "foundation/workers.h"
#include "showcase/showcase_updates.h"

namespace velmora::showcase_updates {
namespace {

const char* const kUnreadable = "압축된 상품 자료를 읽지 못했습니다.";
const char* const kShape = "압축된 상품 자료의 크기 또는 형식을 확인해 주세요.";

constexpr std::size_t kStep = 1 << 20;

class Inflater {
 public:
  Inflater() {
    // 16 + window bits: a gzip header and trailer are required; a zlib or a
    // raw deflate stream fails at the header.
    const int status = inflateInit2(&stream_, 16 + MAX_WBITS);
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    if (status != Z_OK) throw ValueError(kUnreadable);
  }
  ~Inflater() { inflateEnd(&stream_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  z_stream& operator*() { return stream_; }

 private:
  z_stream stream_{};
};

// The size the trailer claims (modulo 2^32): only a hint for the first
// allocation, never trusted beyond the cap.
std::size_t claimed_size(std::string_view raw) {
  if (raw.size() < 18) return 0;
  const auto* tail = reinterpret_cast<const unsigned char*>(raw.data() + raw.size() - 4);
  return static_cast<std::size_t>(tail[0]) | static_cast<std::size_t>(tail[1]) << 8 |
         static_cast<std::size_t>(tail[2]) << 16 | static_cast<std::size_t>(tail[3]) << 24;
}

}  // namespace

std::string inflate_gzip(std::string_view raw, std::size_t maximum) {
  Inflater inflater;
  z_stream& stream = *inflater;
  // One byte past the cap tells a stream that is too long from one that fits.
  const std::size_t limit = maximum + 1;
  std::string output;
  // One byte past the claim: an honest stream ends with room to spare, and
  // its end is seen without growing the buffer once more.
  output.reserve(std::min(limit, std::max(claimed_size(raw) + 1, kStep)));

  std::size_t produced = 0;
  std::string_view input = raw;
  int status = Z_OK;
  while (produced < limit) {
    workers::throw_if_stopped();
    if (output.size() == produced) {
      // Grow by doubling, never past the cap nor (while there is room) past
      // the reserved hint: an honest trailer spares every copy without
      // filling memory ahead of the data.
      std::size_t grown = std::min(limit, std::max(kStep, 2 * produced));
      if (produced < output.capacity()) grown = std::min(grown, output.capacity());
      output.resize(grown);
    }
    // A step at a time, so a stop request is seen between steps.
    const std::size_t chunk_in = std::min<std::size_t>(input.size(), UINT_MAX);
    const std::size_t chunk_out = std::min(output.size() - produced, kStep);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(chunk_in);
    stream.next_out = reinterpret_cast<Bytef*>(output.data() + produced);
    stream.avail_out = static_cast<uInt>(chunk_out);
    status = inflate(&stream, Z_NO_FLUSH);
    input.remove_prefix(chunk_in - stream.avail_in);
    produced += chunk_out - stream.avail_out;
    if (status == Z_STREAM_END) break;
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    if (status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_STREAM_ERROR)
      throw ValueError(kUnreadable);
    // Z_BUF_ERROR or Z_OK with nothing left to read: the stream is cut short.
    if (input.empty() && stream.avail_out > 0) break;
  }
  // Over the cap, cut short, or followed by a second member or stray bytes.
  if (status != Z_STREAM_END || produced > maximum || !input.empty()) throw ValueError(kShape);
  output.resize(produced);
  return output;
}

Json unpack_catalog(std::string_view raw) {
  return secure_crypto::read_json(inflate_gzip(raw, MAX_UNPACKED), MAX_UNPACKED);
}

}  // namespace velmora::showcase_updates
