#pragma once
// Parallel connect: non-blocking connects to up to 8 distinct addresses of a
// host started back to back; the first to complete wins, the rest are closed,
// and one deadline bounds it all.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/platform/socket.h"
#include "knowledge/knowledge_socket.h"

namespace velmora::knowledge_transport {

using platform::ResolvedAddress;

// The two platform steps, injectable so tests can fake address lists.
struct ConnectSteps {
  // Addresses in the resolver's order; OsError when resolution fails.
  std::function<std::vector<ResolvedAddress>(const std::string& host, int port)> resolve;
  // A new non-blocking socket with its connect started: (fd, 0 when connected
  // at once, else the errno of the start). OsError when no socket can be made.
  std::function<std::pair<int, int>(const ResolvedAddress&)> start;
};

ConnectSteps system_connect_steps();

// The winning socket, blocking, with the time left as its step time-out.
// TimeoutError "Search connection deadline exceeded", while the name is
// being looked up too; OsError "Search connection failed" (last refusal's
// errno) or "No search address available"; OsError (ECANCELED) when the
// calling worker's group is asked to stop during the lookup.
Socket connect_socket(const std::string& host, int port, double timeout,
                      const ConnectSteps& steps = system_connect_steps());

}  // namespace velmora::knowledge_transport
