#pragma once
// What the news tests share: a program folder with a small topics file, an
// article row and a reply entry to break one member at a time, a scripted
// transport and a clock the tests set.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/json.h"
#include "news/medical_news_feed.h"
#include "tests/support/sandbox.h"

namespace velmora::testing {

// Points the program folder at a temporary one holding
// assets/news-topics.json; filters() reads it afresh. Restores both after.
class NewsTopics {
 public:
  explicit NewsTopics(const Json& topics = small_topics());
  ~NewsTopics();
  NewsTopics(const NewsTopics&) = delete;
  NewsTopics& operator=(const NewsTopics&) = delete;

  // Profiles "pharmacy" (query "pharmacy"), "x" (query "Q") and "한글";
  // topics "T" and "drug safety".
  static Json small_topics();
  const std::filesystem::path& root() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::filesystem::path previous_root_;
};

// A valid article row of nine fields (no license) for an identifier.
Json article(const std::string& ident = "MED:1");

// A reply entry of the search service (open access under "cc by 4.0").
Json entry(const std::string& id, const std::string& source = "MED");
// A reply {resultList: {result: entries}, nextCursorMark: next}.
Json reply(const std::vector<Json>& entries, const std::string& next = "NEXT");

// A scripted transport: answers each request through `answer` and logs it.
class FakeFeed {
 public:
  std::function<std::string(const medical_news::FeedRequest&)> answer;
  std::vector<medical_news::FeedRequest> requests;
  medical_news::Fetch fetch();
  // Answers every request with this reply.
  void serve(const Json& body);
  // Fails every request with a network error.
  void fail();
};

// 12:00 local time on the given day, so its local date is that day in any
// time zone.
std::chrono::system_clock::time_point local_noon(int year, int month, int day);

}  // namespace velmora::testing
