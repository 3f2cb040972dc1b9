#pragma once
// Bringing showcase releases from the knowledge service onto the disk: the
// HTTPS transport of the two showcase requests and one sync under the
// in-process lock and the cross-process sync.lock. Qt-free; a sync does its
// network and disk work on the caller's thread, never the UI thread.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/platform/file.h"
#include "showcase/showcase_updates.h"

namespace velmora::showcase_updates {

inline constexpr std::string_view PREFIX = "/showcase/v1/";
inline constexpr std::string_view USER_AGENT = "Velmora-Shop/1";
inline constexpr long TIMEOUT_SECONDS = 8;
// One whole request, however slowly data keeps coming: room for the largest
// file (16 MB) at some 450 kbit/s.
inline constexpr std::chrono::seconds DEADLINE{300};
// The file phase of one sync; what is left waits for the next sync.
inline constexpr std::chrono::seconds FILE_BUDGET{60};

// What a sync and the photo cache ask of a transport: the body of
// "current.json" or "files/<sha256>" of at most maximum bytes, or none when
// the service answers 304 to a request that carried an entity tag.
class Source {
 public:
  virtual ~Source() = default;
  virtual std::optional<std::string> get(std::string_view path, std::size_t maximum,
                                         std::string_view etag = {}) const = 0;
};

// The knowledge service's base URL from its settings, read at each call.
std::string service_url();

class Transport : public Source {
 public:
  // Tests only: where the service is reached and which authority signs it.
  struct Routing {
    std::string ca_file;
    std::vector<std::string> connect_to;
  };
  // Accepts only "https://<public host name>" with an optional 443 and "/".
  explicit Transport(std::string_view base, Routing routing = {});

  // GET base + path without following redirects; ValueError for a path of
  // another form, a redirect or a body over maximum, HttpError for any other
  // error status, OsError or TimeoutError from the network.
  std::optional<std::string> get(std::string_view path, std::size_t maximum,
                                 std::string_view etag = {}) const override;

  // "https://<host>/showcase/v1/".
  const std::string& base() const { return base_; }

 private:
  std::string base_;
  Routing routing_;
};

// Tests only: the routing of every Transport built without one of its own
// (none: the program's plain routing).
void set_default_routing_for_testing(std::optional<Transport::Routing> routing);

// One sync at a time in this process; always taken before sync.lock.
extern std::mutex LOCK;

// The cross-process lock on byte 0 of state/sync.lock, taken without waiting:
// OsError at once when another process holds it. Released on destruction.
class ProcessLock {
 public:
  explicit ProcessLock(const std::filesystem::path& state);
  ~ProcessLock();
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;

 private:
  platform::File file_;
};

struct UpdateOptions {
  std::filesystem::path state = showcase_updates::state();
  // None: a Transport of service_url().
  const Source* transport = nullptr;
  // The release the caller's last sync returned; it counts only when no
  // active release verifies on disk.
  std::optional<ShowcaseSnapshot> previous = std::nullopt;
  // The monotonic clock of the file budget; empty: the steady clock.
  std::function<std::chrono::steady_clock::time_point()> monotonic = {};
};

// One sync: the new release, or the unchanged one. Every refusal is an error
// with the user's sentence; both locks are released on every path.
ShowcaseSnapshot update(const UpdateOptions& options = {});

}  // namespace velmora::showcase_updates
