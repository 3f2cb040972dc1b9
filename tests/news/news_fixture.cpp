/*
 * Builds the surroundings in which the news tests run: a temporary program folder with its topics
 * file, replies in the form of the search service, and a transport that answers from a script. The
 * program folder and the kept topics are state of the whole process, so NewsTopics swaps them when
 * it is built and puts them back when it ends. A test usually makes entries, wraps them with
 * reply(), hands the result to FakeFeed and then reads the logged requests.
 */
#include "tests/news/news_fixture.h"

#include <ctime>

#include "foundation/app_paths.h"
#include "foundation/errors.h"

namespace velmora::testing {

// The old root is saved before it is replaced. The reset comes last, so the next filters() call
// reads the new file.
NewsTopics::NewsTopics(const Json& topics) : previous_root_(app_paths::root()) {
  write_file(dir_ / "assets" / "news-topics.json", json::dump_indented(topics));
  app_paths::set_root_for_testing(dir_.path());
  medical_news::reset_filters_for_testing();
}

// Nested objects must end in reverse order, or the wrong root is restored.
NewsTopics::~NewsTopics() {
  app_paths::set_root_for_testing(previous_root_);
  medical_news::reset_filters_for_testing();
}

Json NewsTopics::small_topics() {
  return Json::parse(R"({
    "profiles": [
      {"id": "pharmacy", "name": "약국", "query": "pharmacy"},
      {"id": "x", "name": "X", "query": "Q"},
      {"id": "한글", "name": "한글", "query": "K"}
    ],
    "topics": [
      {"id": "T", "name": "T"},
      {"id": "drug safety", "name": "약물 안전"}
    ]
  })");
}

// Splits at the first colon: "MED:1" gives source MED and id 1, which must agree with the address.
Json article(const std::string& ident) {
  std::string source = ident.substr(0, ident.find(':'));
  std::string id = ident.substr(ident.find(':') + 1);
  return Json{{"id", ident},
              {"title", "Title " + id},
              {"date", "2025-03-07"},
              {"url", "https://europepmc.org/article/" + source + "/" + id},
              {"abstract", "An abstract."},
              {"kind", "Journal Article"},
              {"authors", "Kim J, Lee S"},
              {"doi", "10.1000/" + id},
              {"journal", "Journal"}};
}

// The tags and the &amp; give normalize() something to remove and decode.
Json entry(const std::string& id, const std::string& source) {
  return Json{{"source", source},
              {"id", id},
              {"title", "Title <i>" + id + "</i>"},
              {"firstPublicationDate", "2025-03-07"},
              {"abstractText", "<h4>Background</h4><p>Text &amp; more.</p>"},
              {"pubTypeList", {{"pubType", {"Journal Article"}}}},
              {"authorString", "Kim J, Lee S."},
              {"doi", "10.1000/" + id},
              {"journalInfo", {{"journal", {{"title", "Journal"}}}}},
              {"isOpenAccess", "Y"},
              {"license", "cc by 4.0"}};
}

Json reply(const std::vector<Json>& entries, const std::string& next) {
  Json result = Json::array();
  for (const Json& e : entries)
    result.push_back(e);
  return Json{{"resultList", {{"result", result}}}, {"nextCursorMark", next}};
}

medical_news::Fetch FakeFeed::fetch() {
  return [this](const medical_news::FeedRequest& request) {
    // Logged before the answer, so a request that fails is counted too.
    requests.push_back(request);
    return answer(request);
  };
}

void FakeFeed::serve(const Json& body) {
  std::string raw = body.dump();
  answer = [raw](const medical_news::FeedRequest&) { return raw; };
}

void FakeFeed::fail() {
  answer = [](const medical_news::FeedRequest&) -> std::string {
    throw OsError("Connection refused");
  };
}

std::chrono::system_clock::time_point local_noon(int year, int month, int day) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = 12;
  // Lets mktime() work out whether daylight saving time applies on that day.
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

}  // namespace velmora::testing
