#pragma once
// The literature feed client: the news topics that ship in assets, the check
// of a filter choice, one page of the search service's newest articles with a
// disk cache that spares the network for an hour and stands in, however old,
// when the service cannot be reached.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/json.h"
#include "news/medical_news_dates.h"

namespace velmora::medical_news {

// The parsed "assets/news-topics.json" of the program folder, read once per
// process. A failed read is not kept: OsError for a missing or unreadable
// file, ValueError for bad JSON; the next call tries again.
const Json& filters();
// Test seam: forget the parsed file.
void reset_filters_for_testing();

// The news options {specialty, topic, days} after checking them against the
// topics: ValueError "소식 분야와 기간을 다시 선택해 주세요." for an unknown
// specialty or days other than the integer 1, 7 or 30, then "관심 분야를 다시
// 선택해 주세요." for a topic that is neither "" nor a topic id.
Json conditions(const Json& specialty, const Json& topic = "", const Json& days = 7);
// The same with the arguments given as the members of `named`: specialty
// required, topic and days optional, no other member (TypeError otherwise).
Json named_conditions(const Json& named);

// One page of a parsed search reply: {items, next}. Retracted entries are
// dropped, repeated source:id entries keep the first position and the last
// content, and next is "" when it repeats the cursor sent. ValueError,
// KeyError or TypeError for a reply of another shape or a failing row.
Json normalize(const Json& raw, const std::string& cursor);

// One HTTPS GET of the search service.
struct FeedRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  // Seconds: each wait for the service, and the whole request besides.
  double timeout = 8;
  // A body longer than this is refused; the transport reads at most limit + 1
  // bytes of it.
  std::size_t limit = 0;
};
// Performs the GET and returns the body (at most limit + 1 bytes). Failures:
// OsError (HttpError for an error status, TimeoutError, a refused redirect).
using Fetch = std::function<std::string(const FeedRequest&)>;

struct FeedCall {
  std::string cursor;                      // "" for the first page
  std::filesystem::path cache;             // empty: CACHE()
  bool force = false;                      // skip a fresh cache file
  Fetch fetch;                             // the transport; required
  std::function<Clock::time_point()> now;  // empty: the system clock
};

// A feed page {items, next, options, cursor, from, to, fetched, stale,
// cached}. Blocks up to the transport's time-out; call it off the UI thread.
// ValueError from conditions or for a bad cursor ("소식 페이지를 다시 열어
// 주세요.") before anything is read; "소식을 불러오지 못했습니다. 인터넷 연결을
// 확인한 뒤 다시 시도해 주세요." when the fetch fails and no cached page can
// stand in. The topics file's own errors pass unchanged.
Json feed(const Json& specialty, const Json& topic, const Json& days, const FeedCall& call);

// The request URL of one page (ENDPOINT, "?", the form-encoded query).
std::string search_url(const std::string& query, const std::string& cursor);
// The cache file of a request: SHA-256 of the key text [options, cursor]
// (sorted keys, ASCII escapes) in 64 hex digits plus ".json".
std::string cache_name(const Json& options, const std::string& cursor);

}  // namespace velmora::medical_news
