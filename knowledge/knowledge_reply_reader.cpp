#include "knowledge/knowledge_reply_reader.h"

#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <algorithm>

namespace velmora::knowledge_transport {
namespace http = boost::beast::http;

namespace {

constexpr std::size_t kHeaderBytes = 65536;
constexpr std::size_t kHeaderCount = 100;
// The parser keeps no limit on a chunk-size line, a chunk extension or the
// trailer: an element that has not ended yet may hold this much, no more.
constexpr std::size_t kKeptBytes = kHeaderBytes + 4096;

// Everything one reply may send: header, trailer, body, and framing that is
// generously as large as the body again.
std::size_t reply_limit(std::size_t max_body) {
  return 2 * kKeptBytes + 2 * max_body;
}

[[noreturn]] void incomplete() {
  throw TransportError("Incomplete search response");
}
[[noreturn]] void too_large() {
  throw TransportError("Search response exceeds size limit");
}

}  // namespace

struct ReplyReader::State {
  http::response_parser<http::string_body> parser;
  std::string pending;  // received bytes of an element not yet parsed
  std::size_t received = 0;
  bool extra = false;  // bytes arrived after the reply's end
};

ReplyReader::ReplyReader(std::size_t max_body) : state_(new State), max_body_(max_body) {
  auto& p = state_->parser;
  // Not eager: Boost 1.74 goes on into the body after a header that broke the
  // body limit and reserves the announced length; one element per put lets
  // the limit error stop it.
  p.eager(false);
  p.header_limit(std::uint32_t(kHeaderBytes));
  p.body_limit(std::uint64_t(max_body));
}

ReplyReader::~ReplyReader() = default;

bool ReplyReader::done() const {
  return state_->parser.is_done();
}

bool ReplyReader::feed(std::string_view bytes) {
  auto& p = state_->parser;
  std::string& pending = state_->pending;
  state_->received += bytes.size();
  if (state_->received > reply_limit(max_body_)) too_large();
  boost::system::error_code ec;
  // Taken in slices, so that what waits for an element's end stays bounded
  // however much one read delivers.
  while (!bytes.empty() && !p.is_done()) {
    const std::size_t slice = std::min(bytes.size(), kKeptBytes + 1 - pending.size());
    pending.append(bytes.substr(0, slice));
    bytes.remove_prefix(slice);
    std::size_t start = 0;  // erased once per slice: one element at a time would be quadratic
    while (start < pending.size() && !p.is_done()) {
      std::size_t used =
          p.put(boost::asio::buffer(pending.data() + start, pending.size() - start), ec);
      start += used;
      if (ec == http::error::need_more) break;
      if (ec == http::error::body_limit) too_large();
      if (ec) incomplete();
      // Checked here too: the parser's own limit does not cover every framing.
      if (p.is_header_done() && ((p.content_length() && *p.content_length() > max_body_) ||
                                 p.get().body().size() > max_body_))
        too_large();
      if (used == 0) break;
    }
    pending.erase(0, start);
    // A line over the limit is a protocol failure like any other.
    if (!p.is_done() && pending.size() > kKeptBytes) incomplete();
  }
  if (p.is_done() && (!bytes.empty() || !pending.empty())) state_->extra = true;
  return p.is_done();
}

void ReplyReader::finish() {
  auto& p = state_->parser;
  if (p.is_done()) return;
  if (!p.got_some()) incomplete();  // the parser requires bytes before an end
  boost::system::error_code ec;
  p.put_eof(ec);
  if (ec) incomplete();
}

RawReply ReplyReader::take() {
  auto& p = state_->parser;
  if (!p.is_done()) incomplete();
  auto& message = p.get();
  RawReply reply;
  reply.status = int(message.result_int());
  reply.reason = std::string(message.reason());
  std::size_t count = 0;
  for (const auto& field : message) {
    if (++count > kHeaderCount) incomplete();
    reply.headers.add(std::string(field.name_string()), std::string(field.value()));
  }
  reply.body = std::move(message.body());
  reply.must_close = !message.keep_alive() || p.need_eof() || state_->extra;
  return reply;
}

}  // namespace velmora::knowledge_transport
