// The reply reader's bounds on what a hostile server can make it keep.
#include <gtest/gtest.h>

#include <string>

#include "foundation/errors.h"
#include "knowledge/knowledge_reply_reader.h"

namespace velmora::knowledge_transport {
namespace {

constexpr std::size_t kMaxBody = 4096;
// What the reader may keep of an element that never ends: the header limit
// and a little room.
constexpr std::size_t kKeptBound = 65536 + 8192;

struct Outcome {
  std::string error;
  std::size_t fed = 0;
};

// Feeds start, then piece again and again (up to total bytes), and notes
// where the reader refused.
Outcome feed_forever(const std::string& start, const std::string& piece, std::size_t total) {
  ReplyReader reader(kMaxBody);
  Outcome out;
  try {
    reader.feed(start);
    out.fed = start.size();
    while (out.fed < total) {
      if (reader.feed(piece)) return out;
      out.fed += piece.size();
    }
  } catch (const TransportError& e) {
    out.error = e.what();
  }
  return out;
}

const std::string kChunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

TEST(ReplyReader, ElementsThatNeverEndAreRefusedEarly) {
  struct Case {
    const char* name;
    std::string start, piece;
  };
  const Case cases[] = {
      {"chunk-size line", kChunked + "1", std::string(4096, '0')},
      {"chunk extension", kChunked + "5;name=", std::string(4096, 'v')},
      {"trailer line", kChunked + "5\r\nhello\r\n0\r\nX-Trailer: ", std::string(4096, 't')},
      {"trailer lines", kChunked + "0\r\n",
       [] {
         std::string lines;
         while (lines.size() < 4096)
           lines += "X-T: y\r\n";
         return lines;
       }()},
      {"status line", "HTTP/1.1 200 ", std::string(4096, 'r')},
  };
  for (const Case& c : cases) {
    Outcome out = feed_forever(c.start, c.piece, 16u << 20);
    EXPECT_EQ(out.error, "Incomplete search response") << c.name;
    EXPECT_LE(out.fed, kKeptBound) << c.name;
  }
}

TEST(ReplyReader, TotalBytesOfOneReplyAreBounded) {
  // Every chunk completes, but each carries 1 byte of body under 60 KB of extension.
  const std::string chunk = "1;e=" + std::string(60000, 'e') + "\r\nx\r\n";
  Outcome out = feed_forever(kChunked, chunk, 16u << 20);
  EXPECT_EQ(out.error, "Search response exceeds size limit");
  EXPECT_LE(out.fed, 2 * kMaxBody + 2 * kKeptBound + chunk.size());
}

TEST(ReplyReader, OrdinaryRepliesStillComplete) {
  // A body right at the limit, in many small chunks with their framing.
  ReplyReader reader(kMaxBody);
  std::string reply = kChunked;
  for (std::size_t i = 0; i < kMaxBody / 4; ++i)
    reply += "4\r\nabcd\r\n";
  reply += "0\r\nX-Trailer: done\r\n\r\n";
  bool done = false;
  for (std::size_t at = 0; at < reply.size() && !done; at += 7)
    done = reader.feed(std::string_view(reply).substr(at, 7));
  ASSERT_TRUE(done);
  RawReply r = reader.take();
  EXPECT_EQ(r.body.size(), kMaxBody);
  EXPECT_FALSE(r.must_close);

  // Bytes after the reply mean the connection cannot be reused.
  ReplyReader second(kMaxBody);
  EXPECT_TRUE(second.feed("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhiEXTRA"));
  RawReply extra = second.take();
  EXPECT_EQ(extra.body, "hi");
  EXPECT_TRUE(extra.must_close);
}

}  // namespace
}  // namespace velmora::knowledge_transport
