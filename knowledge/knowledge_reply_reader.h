#pragma once
// Turns the bytes of one HTTP/1.1 reply into status, headers and body, with
// Boost.Beast's parser under the transport's limits: 64 KiB of header, 100
// header lines, max_body bytes of body. What waits for the end of a line
// (a chunk-size line, an extension, a trailer) and what one reply may send in
// all are bounded too. Kept apart from the socket so the parsing can be fuzzed.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "knowledge/knowledge_http.h"

namespace velmora::knowledge_transport {

struct RawReply {
  int status = 0;
  std::string reason;
  Headers headers;
  std::string body;
  bool must_close = false;  // Connection: close, HTTP/1.0, or a body ended by the close
};

class ReplyReader {
 public:
  explicit ReplyReader(std::size_t max_body);
  ~ReplyReader();
  ReplyReader(const ReplyReader&) = delete;
  ReplyReader& operator=(const ReplyReader&) = delete;

  // Feeds received bytes; true once the reply is complete. TransportError
  // "Incomplete search response" or "Search response exceeds size limit".
  bool feed(std::string_view bytes);
  // The connection ended; true when that completes the reply, else throws.
  void finish();
  bool done() const;
  // The complete reply (after feed returned true or finish succeeded).
  RawReply take();

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::size_t max_body_;
};

}  // namespace velmora::knowledge_transport
