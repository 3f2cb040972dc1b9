// HTTP/1.1 replies as the transport reads them: fed in two pieces, then the
// connection ends.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/errors.h"
#include "knowledge/knowledge_reply_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using velmora::knowledge_transport::ReplyReader;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t cut = size ? data[0] % (size + 1) : 0;
  try {
    ReplyReader reader(4096);
    if (!reader.feed(bytes.substr(0, cut)) && !reader.feed(bytes.substr(cut))) reader.finish();
    auto reply = reader.take();
    if (reply.body.size() > 4096) __builtin_trap();
  } catch (const velmora::Error&) {
  }
  return 0;
}
