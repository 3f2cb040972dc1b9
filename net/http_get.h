#pragma once
// One HTTPS GET on libcurl for every downloader (program updates, the
// showcase, the news feed): only https, certificates and host names verified,
// request headers as given, the system proxy as the knowledge transport
// decides it, a time-out on every wait and an overall deadline, and redirects
// never followed but reported, so each caller decides what a moved address
// means. On a thread of a workers::Group a stop request ends the transfer at
// once (OsError), during a name lookup too. The knowledge client keeps its
// own keep-alive transport.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora::http_get {

struct Request {
  std::string url;
  // Whole header lines, "Name: value".
  std::vector<std::string> headers;
  // Bounds connecting, and then any stretch of this many seconds without data;
  // not the whole transfer.
  long timeout_seconds = 20;
  // Bounds the whole call, from open() to the last read of the body: a
  // transfer still going then fails with TimeoutError, however slowly data
  // keeps arriving or however long the name lookup takes.
  std::chrono::milliseconds deadline = std::chrono::minutes(5);
  // Tests: an authority file in place of the system's trusted roots, and
  // CURLOPT_CONNECT_TO entries ("host:443:127.0.0.1:port"). Empty in the
  // program.
  std::string ca_file;
  std::vector<std::string> connect_to;
};

// A response body read in pieces, so memory stays flat whatever is sent.
class Body {
 public:
  virtual ~Body() = default;
  // At most n bytes, fewer only at the end, and empty once the body is done.
  // OsError (TimeoutError for a stalled transfer or a passed deadline) when
  // the transfer fails. Waits for the network only while fewer than n bytes
  // are buffered; a transfer pauses while max(n, 1 MiB) bytes wait unread.
  virtual std::string read(std::size_t n) = 0;
};

struct Reply {
  int status = 0;
  // The Location of a redirect (3xx), absolute; empty otherwise. Never followed.
  std::string location;
  std::unique_ptr<Body> body;
};

// Sends the request and returns once the final status line and headers are
// in. OsError for an address that is not https or a failed connection or
// handshake, TimeoutError when a wait runs out.
Reply open(const Request& request);

// The whole exchange with a body cap.
struct Whole {
  int status = 0;
  std::string location;
  // For statuses 200-299 only: at most maximum + 1 bytes, so a body longer
  // than maximum is recognised without being read whole.
  std::string body;
};
Whole get(const Request& request, std::size_t maximum);

// Tests: how many times, in this process, a transfer has been driven
// (libcurl run once, then a wait for the network unless data enough was in).
std::uint64_t turns_for_testing();

}  // namespace velmora::http_get
