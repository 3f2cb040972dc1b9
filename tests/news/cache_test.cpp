// The page cache: an hour of freshness on the same day, the stale fallback
// when the service fails, the 64-file limit and damaged files ignored.
#include <gtest/gtest.h>

#include <cstdio>

#include "foundation/errors.h"
#include "news/medical_news_feed.h"
#include "news/medical_news_files.h"
#include "tests/news/news_fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::entry;
using testing::reply;

// Checks when medical_news::feed answers from its cache folder, when it asks the service, and what
// is left when the service fails. The fixture hands feed a temporary folder, a fake service and a
// clock variable, so a page ages by moving the clock, without waiting. A typical test stores a
// page, changes the clock, the file or the service, calls feed again and reads the page's flags
// and the request count. The sentence below is the error expected when neither the service nor a
// file can supply the page.
const std::string kNoFeed =
    "소식을 불러오지 못했습니다. 인터넷 연결을 확인한 뒤 다시 시도해 주세요.";

class Cache : public ::testing::Test {
 protected:
  Json feed(const std::string& cursor = "", bool force = false, const Json& specialty = "x") {
    medical_news::FeedCall call;
    call.cursor = cursor;
    call.cache = folder;
    call.force = force;
    call.fetch = service.fetch();
    // Reads the fixture's clock at the moment feed asks, so setting now before a call is enough.
    call.now = [this] { return now; };
    return medical_news::feed(specialty, "", 7, call);
  }
  // Gives an empty string when a page was served after all, so a comparison with the expected
  // sentence fails then too.
  std::string failure() {
    try {
      feed();
    } catch (const ValueError& error) {
      return error.what();
    }
    return "";
  }
  // The defaults must match those of feed() above, or a test would inspect the file of another
  // request.
  fs::path file(const std::string& cursor = "", const Json& specialty = "x") {
    return folder / medical_news::cache_name(medical_news::conditions(specialty), cursor);
  }
  // Stores a first page fetched at `when`, then fails the service.
  void stored_at(std::chrono::system_clock::time_point when) {
    // The clock is turned back only for this fetch, which stamps the page with the earlier time.
    // Afterwards the service fails, so a page returned later comes from the file until a test
    // calls serve again.
    auto later = now;
    now = when;
    service.serve(reply({entry("1")}, "NEXT"));
    feed();
    now = later;
    service.fail();
  }
  std::size_t requests() const { return service.requests.size(); }

  testing::NewsTopics topics;
  testing::TempDir dir;
  // Built from dir, so it must stay declared after it.
  fs::path folder = dir / "cache" / "medical-news";
  testing::FakeFeed service;
  // Noon leaves room on both sides: a page 59 minutes old or two hours ahead still falls on the
  // same local day, which freshness also depends on.
  std::chrono::system_clock::time_point now = testing::local_noon(2025, 3, 7);
};

TEST_F(Cache, StoresTheFetchedPageCompactly) {
  service.serve(reply({entry("1")}, "NEXT"));
  Json page = feed();
  Json stored = medical_news::read_json(file(), 4194304);
  // The two flags describe one answer, not the page, and are added only to what feed returns.
  Json expected = page;
  expected.erase("stale");
  expected.erase("cached");
  EXPECT_EQ(stored, expected);
  std::string raw = testing::read_file(file());
  // Parsing would hide extra blanks, so the bytes are compared as well.
  EXPECT_EQ(raw, json::dump(expected, {.item_separator = ",", .key_separator = ":"}));
  EXPECT_EQ(raw.find('\n'), std::string::npos);
}

TEST_F(Cache, AFreshPageSparesTheNetworkForAnHour) {
  stored_at(now - 59min);
  Json page = feed();
  // The one request is that of stored_at; the second call made none.
  EXPECT_EQ(requests(), 1u);
  EXPECT_EQ(page["cached"], true);
  EXPECT_EQ(page["stale"], false);
  EXPECT_EQ(page["next"], "NEXT");
  EXPECT_EQ(page["items"][0]["id"], "MED:1");
  // The file's key order, then the two flags.
  EXPECT_EQ((--page.end()).key(), "cached");

  now += 1min;  // exactly 3600 seconds: fetched again
  EXPECT_EQ(feed()["stale"], true);
  EXPECT_EQ(requests(), 2u);
}

TEST_F(Cache, StaleFallbackServesOlderPagesWithoutANextPage) {
  // Yesterday's page is 24 hours old. The future one carries today's date, so it shows that a
  // fetch time ahead of the clock does not count as fresh.
  const std::vector<std::pair<const char*, std::chrono::system_clock::time_point>> cases = {
      {"yesterday", testing::local_noon(2025, 3, 6)},
      {"a year ago", testing::local_noon(2024, 3, 7)},
      {"in the future", now + 2h},
  };
  for (const auto& [name, when] : cases) {
    fs::remove_all(folder);
    stored_at(when);
    // Taken after stored_at, which makes a request of its own, so the one added below belongs to
    // the second call.
    std::size_t before = requests();
    Json page = feed();
    EXPECT_EQ(requests(), before + 1) << name << ": the service is asked first";
    EXPECT_EQ(page["stale"], true) << name;
    EXPECT_EQ(page["cached"], true) << name;
    EXPECT_EQ(page["next"], "") << name;
    EXPECT_EQ(page["items"].size(), 1u) << name;
  }
}

TEST_F(Cache, YesterdaysPageIsRefetchedAndReplaced) {
  stored_at(testing::local_noon(2025, 3, 6));
  service.serve(reply({entry("2")}, "N2"));
  Json page = feed();
  EXPECT_EQ(page["cached"], false);
  EXPECT_EQ(page["items"][0]["id"], "MED:2");
  // The file name is the same on both days; the end date shows that the new page took the old
  // one's place.
  EXPECT_EQ(medical_news::read_json(file(), 4194304)["to"], "2025-03-07");
}

TEST_F(Cache, ForceAsksTheServiceButKeepsTheFallback) {
  stored_at(now - 1min);
  // At one minute old the page would be served without a request; force skips that step but not
  // the fallback, which is marked stale despite its age.
  Json page = feed("", true);
  EXPECT_EQ(requests(), 2u);
  EXPECT_EQ(page["stale"], true);
  EXPECT_EQ(page["cached"], true);
  service.serve(reply({entry("3")}));
  EXPECT_EQ(feed("", true)["items"][0]["id"], "MED:3");
}

TEST_F(Cache, UnusableFilesAreIgnoredAndLeftAlone) {
  service.fail();
  std::string big(4194305, ' ');
  // Entries with empty bytes are built in the loop from a good file, chosen by name. Renaming one
  // here alone would write the good file back, and failure() would return an empty string.
  const std::vector<std::pair<const char*, std::string>> damaged = {
      {"not JSON", "{\"items\": ["},  {"over 4,194,304 bytes", big}, {"a list", "[]"},
      {"an invalid row", ""},         {"for another cursor", ""},    {"without fetched time", ""},
      {"fetched without offset", ""},
  };
  // A good file of this request, to break one member at a time.
  stored_at(now - 1min);
  Json good = medical_news::read_json(file(), 4194304);
  for (const auto& [name, bytes] : damaged) {
    Json broken = good;
    std::string raw = bytes;
    if (raw.empty()) {
      if (std::string(name) == "an invalid row") broken["items"][0]["url"] = "https://x/";
      if (std::string(name) == "for another cursor") broken["cursor"] = "C2";
      if (std::string(name) == "without fetched time") broken.erase("fetched");
      if (std::string(name) == "fetched without offset")
        broken["fetched"] = broken["fetched"].get<std::string>().substr(0, 19);
      raw = broken.dump();
    }
    // The service has been failing since stored_at, so a file accepted by mistake would show up as
    // a served page.
    testing::write_file(file(), raw);
    EXPECT_EQ(failure(), kNoFeed) << name;
    EXPECT_EQ(testing::read_file(file()), raw) << name << ": the file changed";
  }
  // A file of another request copied under this name is not this page.
  service.serve(reply({entry("9")}));
  feed("", false, "pharmacy");
  // The copied content is valid in itself and wrong only for this request, so the name alone must
  // not be enough.
  fs::copy_file(file("", "pharmacy"), file(), fs::copy_options::overwrite_existing);
  service.fail();
  EXPECT_EQ(failure(), kNoFeed);
  // The next successful fetch replaces a damaged file.
  testing::write_file(file(), "{");
  service.serve(reply({entry("4")}));
  feed();
  EXPECT_EQ(medical_news::read_json(file(), 4194304)["items"][0]["id"], "MED:4");
}

TEST_F(Cache, KeepsTheSixtyFourNewestOfItsOwnFiles) {
  fs::create_directories(folder);
  // Ten hours back keeps even the newest of these, 63 minutes later, older than the page fetched
  // below.
  const auto old = fs::file_time_type::clock::now() - 10h;
  std::vector<fs::path> own;
  for (int i = 0; i < 64; ++i) {
    char name[80];
    std::snprintf(name, sizeof name, "%064x.json", i);
    own.push_back(folder / name);
    testing::write_file(own.back(), "{}");
    fs::last_write_time(own.back(), old + std::chrono::minutes(i));
  }
  // Each name misses the pattern of 64 lowercase hex digits and .json in one way: other words,
  // capitals, one digit short, or a longer ending.
  const std::vector<std::string> foreign = {
      "notes.txt", std::string(64, 'A') + ".json", std::string(63, 'a') + ".json",
      std::string(64, 'a') + ".json.tmp", std::string(64, 'a') + ".jsonx"};
  for (const std::string& name : foreign) {
    testing::write_file(folder / name, "x");
    // An hour older than the oldest cache file, so they would be the first to go if they were
    // counted.
    fs::last_write_time(folder / name, old - 1h);
  }
  fs::create_directory(folder / (std::string(64, 'b') + ".json"));  // a folder is no cache file

  service.serve(reply({entry("1")}));
  feed();  // the 65th page
  EXPECT_FALSE(fs::exists(own[0])) << "the oldest is deleted";
  // These 63 and the new page make up the 64 that are kept.
  for (int i = 1; i < 64; ++i)
    EXPECT_TRUE(fs::exists(own[i])) << i;
  EXPECT_TRUE(fs::exists(file()));
  for (const std::string& name : foreign)
    EXPECT_TRUE(fs::exists(folder / name)) << name;
  EXPECT_TRUE(fs::is_directory(folder / (std::string(64, 'b') + ".json")));
}

TEST_F(Cache, AFailedCacheWriteStillReturnsThePage) {
  // With a plain file named cache in the way, the folder below it cannot be created and the write
  // has to fail.
  testing::write_file(dir / "cache", "a file where the folder should be");
  service.serve(reply({entry("1")}));
  Json page = feed();
  EXPECT_EQ(page["cached"], false);
  EXPECT_EQ(page["items"].size(), 1u);
}

TEST_F(Cache, PagesOfOtherFiltersAndCursorsHaveTheirOwnFiles) {
  service.serve(reply({entry("1")}, "C2"));
  feed();
  service.serve(reply({entry("2")}, "C3"));
  feed("C2");
  service.fail();
  EXPECT_EQ(feed()["items"][0]["id"], "MED:1");
  EXPECT_EQ(feed("C2")["items"][0]["id"], "MED:2");
  // The clock has not moved, so both pages are still fresh and the failing service is never asked.
  // If the cursor were not part of the name, the second page would have overwritten the first.
  EXPECT_EQ(requests(), 2u);
  EXPECT_NE(file(), file("C2"));
}

}  // namespace
}  // namespace velmora
