// The call policy: whitelist, reply cache, budget and general pauses,
// registration and the translation of failures into one Korean sentence.
#include <ctime>

#include "foundation/errors.h"
#include "knowledge/knowledge_client.h"

namespace velmora::knowledge_client {
namespace {

using knowledge_transport::HttpStatusError;

constexpr std::size_t kCacheEntries = 96;
const char* const kConnect =
    "검색 서버에 연결하지 못했습니다. 인터넷 연결을 확인하고 다시 시도해 주세요.";

// True for an integer page above 0. A missing page, page 0, 1.0 and true do not count.
bool counts_as_page(const Json& payload) {
  if (!payload.is_object()) return false;
  auto it = payload.find("page");
  if (it == payload.end() || !json::is_integer(*it)) return false;
  return it->is_number_unsigned() ? it->get<std::uint64_t>() > 0 : it->get<std::int64_t>() > 0;
}

// A decimal whole number in ASCII, clamped to 1..86400; 60 when not one.
int retry_seconds(const std::optional<std::string>& header) {
  // Any form other than a whole number, such as an HTTP date or a lone sign, gives 60.
  if (!header) return 60;
  std::string_view s = *header;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return 60;
  long long value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 60;
    // Stops growing once past 86400, so a long row of digits cannot overflow; the value reaches
    // 864009 at most. "999999" ends as 86400, and "0" or "-5" as 1.
    if (value <= 86400) value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  return int(std::clamp<long long>(value, 1, 86400));
}

}  // namespace

// Built once, on first use. call refuses a route or payload key that is not listed, so a new
// request field has to be entered here first.
const std::map<std::string, std::set<std::string>, std::less<>>& FIELDS() {
  static const std::map<std::string, std::set<std::string>, std::less<>> fields{
      {"terms", {"query", "role", "specialty", "language", "mode", "page"}},
      {"products", {"query", "active_only", "scope", "page", "ids"}},
      {"catalog-products", {"query", "active_only", "scope", "page", "ids"}},
      {"catalog-terms", {"page", "language"}},
      {"product", {"id"}},
      {"section", {"id", "section", "page", "version"}},
      {"dur", {"id", "kind", "query", "page", "version"}},
      {"supply", {"query", "kind", "page"}},
      {"coverage", {}},
  };
  return fields;
}

// The names must match the labels fail() writes into budget_retry_, or a pause would not be found.
// Catalogue routes count from page 0, the others from page 1: "products" at page 3 is "bulk",
// "dur" at page 0 has no scope.
std::string budget_scope(std::string_view route, const Json& payload) {
  if (route.substr(0, 8) == "catalog-") return "bulk";
  bool page = counts_as_page(payload);
  if (page && (route == "terms" || route == "products")) return "bulk";
  if (page && (route == "section" || route == "dur")) return "reference";
  return "";
}

std::pair<Json, int> retry_details(const HttpStatusError& error) {
  int seconds = retry_seconds(error.headers().get("Retry-After"));
  Json code = "";
  const std::string& body = error.body();
  // An oversized or unreadable body leaves the code empty but keeps the seconds, so the failure is
  // then treated as a general 429.
  if (body.size() <= 16384) {
    try {
      json::ReadOptions options;
      options.maximum = 16384;
      options.reject_duplicates = false;
      Json value = json::parse(body, options);
      if (value.is_object()) code = value.contains("error") ? value["error"] : Json("");
    } catch (const Error&) {
      code = "";
    } catch (const nlohmann::json::exception&) {
      code = "";
    }
  }
  return {code, seconds};
}

std::string Client::end_text(int seconds) const {
  std::time_t t = static_cast<std::time_t>(wall_() + seconds);
  std::tm local{};
  ::localtime_r(&t, &local);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%m월 %d일 %H:%M", &local);
  return buffer;
}

// Runs in a fixed order: whitelist, cache, pauses, registration, request, store. Failures from
// registration or the request go through fail(), which sets the pauses that later calls meet here.
Json Client::call(std::string_view route, const Json& payload, bool cache) {
  auto route_fields = FIELDS().find(route);
  bool allowed = route_fields != FIELDS().end() && payload.is_object();
  if (allowed)
    for (const auto& [name, value] : payload.items())
      allowed = allowed && route_fields->second.count(name) > 0;
  if (!allowed) throw KnowledgeError("지원하지 않는 검색 요청입니다.");

  // Sorted keys let payloads that differ only in member order share one entry.
  std::string key = std::string(route) + '\n' + json::dump(payload, {.sort_keys = true});
  std::string scope = budget_scope(route, payload);
  std::uint64_t generation, changed = 0;
  {
    // The cache is consulted before the pauses, so fresh entries are still served while the
    // service is paused. With cache false this lookup is skipped, but the reply is stored all the
    // same.
    std::lock_guard lock(lock_);
    double now = monotonic_();
    auto hit = cache_.find(key);
    if (cache && hit != cache_.end() && hit->second->second.expiry > now) {
      // Moves the entry to the recently used end; splice keeps the iterators held in cache_ valid.
      lru_.splice(lru_.end(), lru_, hit->second);
      return hit->second->second.data;
    }
    if (auto pause = budget_retry_.find(scope);
        !scope.empty() && pause != budget_retry_.end() && now < pause->second.first)
      throw KnowledgeError(pause->second.second);
    if (now < retry_at_) throw KnowledgeError(retry_message_);
    // Remembered before the lock is released, to show afterwards whether the cache was emptied
    // during the request.
    generation = generation_;
  }
  Json data;
  try {
    register_token();
    try {
      std::tie(data, changed) = request_raw(route, payload);
    } catch (const HttpStatusError& e) {
      // A 401 makes an automatic client register again and repeat the request once. A second 401
      // goes to fail().
      if (e.code() != 401 || !automatic_) throw;
      registered_ = false;
      register_token();
      std::tie(data, changed) = request_raw(route, payload);
    }
  } catch (...) {
    fail(std::current_exception());
  }
  // Say the generation was 4 at the start. If this reply raised it to 5, changed is 5 and the
  // reply is stored; if another thread then raised it to 6, neither number matches and the data is
  // returned without being stored.
  std::lock_guard lock(lock_);
  // A reply read while the data version changed under it is not kept; one
  // that brought the change itself is current.
  if (generation_ != generation && generation_ != changed) return data;
  double expiry = monotonic_() + (route == "terms" ? 10.0 : 30.0);
  // An expired entry, or one stored by another thread during the request, may hold this key. It is
  // removed from both containers so that list and map keep matching one to one.
  if (auto old = cache_.find(key); old != cache_.end()) {
    lru_.erase(old->second);
    cache_.erase(old);
  }
  lru_.emplace_back(key, Entry{expiry, data});
  cache_[key] = std::prev(lru_.end());
  // The front is the least recently used entry. Expired entries are not swept out by time; they go
  // when replaced, pushed out here or cleared.
  while (cache_.size() > kCacheEntries) {
    cache_.erase(lru_.front().first);
    lru_.pop_front();
  }
  return data;
}

// Rethrows the failure to sort it by type, records a pause and throws a KnowledgeError. Exception
// types not listed below pass through unchanged and set no pause.
void Client::fail(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const HttpStatusError& e) {
    if (e.code() == 429) {
      auto [code, seconds] = retry_details(e);
      std::string label = code == "BULK_BUDGET"        ? "bulk"
                          : code == "REFERENCE_BUDGET" ? "reference"
                                                       : "";
      // Only the matching scope is paused and retry_at_ is untouched, so first-page searches go
      // on. The message is stored with its end time, and later calls repeat it as it is.
      if (!label.empty()) {
        std::string message =
            std::string(label == "bulk" ? "전체 목록·추가 쪽" : "긴 설명의 추가 쪽") +
            " 조회가 많아 " + end_text(seconds) +
            "까지 해당 조회가 제한됩니다. 검색어를 입력하는 일반 검색은 계속 "
            "사용할 수 있습니다.";
        std::lock_guard lock(lock_);
        budget_retry_[label] = {monotonic_() + seconds, message};
        throw KnowledgeError(message);
      }
      if (code == "ENROLLMENT_BUDGET") {
        std::string message = "이 인터넷 연결에서 새 접속 준비가 많았습니다. " + end_text(seconds) +
                              " 이후 다시 연결할 수 있습니다.";
        std::lock_guard lock(lock_);
        // Without registration no route can work, so this pause covers the whole client, for the
        // time the reply asked.
        retry_at_ = monotonic_() + seconds;
        retry_message_ = message;
        throw KnowledgeError(message);
      }
    }
    {
      std::lock_guard lock(lock_);
      retry_at_ = monotonic_() + (e.code() == 429 ? 60.0 : 3.0);
      // Replaces an enrolment message left from earlier, whose end time would no longer fit this
      // pause.
      retry_message_ = RETRY_MESSAGE;
      // The data on the server has changed: cached replies are dropped and the pause is lifted, so
      // the next call goes out at once.
      if (e.code() == 409) {
        clear_cache_locked();
        retry_at_ = 0;
      }
    }
    switch (e.code()) {
      case 409:
        throw KnowledgeError("자료가 새로 갱신되었습니다. 「서버 자료 다시 확인」을 눌러 주세요.");
      case 429:
        throw KnowledgeError("요청이 잠시 몰렸습니다. 1분 뒤 다시 검색해 주세요.");
      case 403:
        throw KnowledgeError("서버 접속이 제한되었습니다. 운영자에게 알려 주세요.");
      case 404:
        throw KnowledgeError("서버에서 해당 자료를 찾지 못했습니다. 목록을 다시 검색해 주세요.");
      default:
        throw KnowledgeError(kConnect);
    }
  } catch (const KnowledgeError& e) {
    // Keeps the specific message but pauses for 3 seconds. The KnowledgeErrors thrown in the
    // handler above do not come here, since handlers of one try do not catch each other's
    // exceptions; their longer pauses therefore stand.
    std::lock_guard lock(lock_);
    retry_at_ = monotonic_() + 3.0;
    retry_message_ = RETRY_MESSAGE;
    throw;
  } catch (const OsError&) {
  } catch (const ValueError&) {
  } catch (const KeyError&) {
  } catch (const TypeError&) {
  } catch (const nlohmann::json::exception&) {
  }
  // Reached from the empty handlers above: transport, parsing and type failures all end in the
  // same sentence and a 3 second pause.
  std::lock_guard lock(lock_);
  retry_at_ = monotonic_() + 3.0;
  retry_message_ = RETRY_MESSAGE;
  throw KnowledgeError(kConnect);
}

}  // namespace velmora::knowledge_client
