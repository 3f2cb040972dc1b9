#pragma once
// The one client of the system's knowledge web service: URL and token checks,
// one request and its reply envelope, registration of the install token, and
// the call policy (whitelist, cache, pauses, Korean failure sentences).
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "foundation/json.h"
#include "knowledge/knowledge_http.h"

namespace velmora::knowledge_client {

extern const std::string_view RETRY_MESSAGE;

// Route -> the request keys a payload may hold ("register" is not a route here).
const std::map<std::string, std::set<std::string>, std::less<>>& FIELDS();

// "bulk", "reference" or "" for none.
std::string budget_scope(std::string_view route, const Json& payload);
// (code, seconds 1..86400) of a 429 reply.
std::pair<Json, int> retry_details(const knowledge_transport::HttpStatusError& error);

// True when token is text of the install-token form the service accepts.
bool token_acceptable(const Json& token);

class Client {
 public:
  struct Options {
    std::shared_ptr<knowledge_transport::Opener> opener;  // none: the default opener
    bool allow_loopback = false;
    bool automatic = false;
  };
  // KnowledgeError for a refused URL (checked first) or token.
  Client(std::string_view url, const Json& token, Options options);
  Client(std::string_view url, const Json& token);

  // The policy entry: returns the reply's data or throws KnowledgeError.
  Json call(std::string_view route, const Json& payload, bool cache = true);
  // One request on the wire; returns data. Failures of the opener pass unchanged.
  Json request(std::string_view route, const Json& payload);
  // Registers the token once (automatic clients only).
  void register_token();

  const std::string& url() const { return url_; }
  const std::string& token() const { return token_; }
  bool automatic() const { return automatic_; }
  bool registered() const { return registered_; }
  std::string version() const;

  // Test seams: the monotonic clock in seconds, and the wall clock (seconds
  // since the epoch) behind the end-time texts.
  void set_clocks_for_testing(std::function<double()> monotonic, std::function<double()> wall);

 private:
  struct Entry {
    double expiry;
    Json data;
  };
  using Lru = std::list<std::pair<std::string, Entry>>;

  // Returns data and, when this reply changed the data version, the cache
  // generation that change began (else 0).
  std::pair<Json, std::uint64_t> request_raw(std::string_view route, const Json& payload);
  Json request_with_registration(std::string_view route, const Json& payload);
  [[noreturn]] void fail(std::exception_ptr failure);
  void clear_cache_locked();
  std::string end_text(int seconds) const;

  std::string url_;
  std::string token_;
  std::shared_ptr<knowledge_transport::Opener> opener_;
  bool automatic_;
  std::atomic<bool> registered_{false};
  std::timed_mutex register_lock_;
  mutable std::recursive_mutex lock_;
  Lru lru_;
  std::unordered_map<std::string, Lru::iterator> cache_;
  std::uint64_t generation_ = 0;
  std::string version_;
  double retry_at_ = 0;
  std::map<std::string, std::pair<double, std::string>> budget_retry_;
  std::string retry_message_;
  std::function<double()> monotonic_;
  std::function<double()> wall_;
};

// The request's opener when none is given: the keep-alive transport for url
// with the proxy-following fallback.
std::shared_ptr<knowledge_transport::Opener> default_opener(const std::string& url);

}  // namespace velmora::knowledge_client
