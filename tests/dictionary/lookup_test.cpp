/*
 * Tests the whole lookup, from a query and a settings object to ranked rows, over an encrypted
 * data set that the fixture builds in a temporary folder for each test. The query, limit and
 * settings are checked, and the rows then come from the data set or from a cache of earlier
 * results. The store, the thread's connection and the cache outlive a single test, so the fixture
 * resets the first two around each test, and tests that count cached results clear the cache
 * themselves.
 */
#include <gtest/gtest.h>

#include "dictionary/autocomplete_local.h"
#include "dictionary/autocomplete_store.h"
#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "tests/dictionary/dataset_fixture.h"
#include "tests/support/refusal.h"
#include "tests/support/sandbox.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
namespace store = autocomplete_store;
using autocomplete_local::lookup;

const char* const kBadQuery = "자동완성 검색어를 확인하세요.";
const char* const kBadSettings = "자동완성 설정을 확인하세요.";

// The added terms come in pairs that collide: two share the Korean name 감기, and two share the
// alias htn, of which only 고혈압 also has the case alias HTN. A non-empty extra_english adds one
// more term starting with 감기, so that a second data set gives a different answer from the first.
dataset::Sources lookup_sources(const std::string& extra_english = "") {
  dataset::Sources s = testing::tiny_sources();
  s.clinical.push_back({"감기", "Cold", "KCD9", "J00", "9", {}, {}, {}});
  s.clinical.push_back({"감기", "Common cold", "KCD9", "J00.1", "9", {}, {}, {}});
  s.clinical.push_back({"고혈압", "Hypertension", "KCD9", "I10", "9", {"htn"}, {"HTN"}, {}});
  s.clinical.push_back({"혈압", "Blood pressure", "KCD9", "X", "9", {"htn"}, {}, {}});
  if (!extra_english.empty())
    s.clinical.push_back({"감기약", extra_english, "KCD9", "Y", "9", {}, {}, {}});
  return s;
}

class Lookup : public ::testing::Test {
 protected:
  void SetUp() override {
    app_paths::set_root_for_testing(dir_.path());
    // The specialty setting is checked against this list, which is why dermatology passes below
    // and cardiology does not.
    testing::write_file(
        dir_ / "assets/specialty-profiles.json",
        R"([{"id":"internal-medicine","name":"내과"},{"id":"dermatology","name":"피부과"}])");
    store::reset_for_testing();
    store::close_thread();
    testing::build_set(dir_ / "bundled", lookup_sources(), 1);
    store::initialize(dir_ / "bundled", dir_ / "state");
  }
  void TearDown() override {
    // dir_ is destroyed only after TearDown, so by then the connection to the database inside it
    // is closed.
    store::close_thread();
    store::reset_for_testing();
  }
  static std::vector<std::string> displays(const std::vector<Json>& rows) {
    std::vector<std::string> out;
    for (const Json& row : rows)
      out.push_back(row["display"].get<std::string>());
    return out;
  }
  // An empty result means the lookup was accepted. Only ValueError is turned into text; an error
  // of another kind escapes and fails the test.
  static std::string message_of(std::string_view query, const Json& settings, int limit = 10) {
    try {
      lookup(query, settings, limit);
    } catch (const ValueError& e) {
      return e.what();
    }
    return "";
  }
  testing::TempDir dir_;
};

using Names = std::vector<std::string>;

TEST_F(Lookup, QueryAndLimitChecks) {
  const Json settings = Json::object();
  struct Case {
    std::string query;
    int limit;
    std::string message;
  };
  // The bounds are tested on both sides: 100 characters pass and 101 do not, limits 1 and 20 pass
  // and 0 and 21 do not. Control characters, DEL included, and bytes that are not UTF-8 get the
  // same message.
  const Case cases[] = {
      {std::string(100, 'a'), 10, ""},
      {std::string(101, 'a'), 10, kBadQuery},
      {"감\t기", 10, kBadQuery},
      {"감\x7f", 10, kBadQuery},
      {"\xff", 10, kBadQuery},
      {"감기", 0, kBadQuery},
      {"감기", 21, kBadQuery},
      {"감기", 1, ""},
      {"감기", 20, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(message_of(c.query, settings, c.limit), c.message) << c.query;
}

TEST_F(Lookup, BlankQueryTouchesNothing) {
  store::reset_for_testing();
  // The role is invalid and no data set is loaded, yet the blank query returns no rows, so it is
  // answered before either is looked at. The next line confirms that the store really is empty.
  EXPECT_TRUE(lookup("   ", Json{{"role", 5}}).empty());
  EXPECT_EQ(message_of("감기", Json::object()), "자동완성 사전이 아직 준비되지 않았습니다.");
}

TEST_F(Lookup, SettingsChecks) {
  struct Case {
    Json settings;
    std::string message;
  };
  // A missing key takes its default, but an empty role is refused, so the two are not the same. A
  // bad excluded list keeps its own message instead of the general settings one.
  const Case cases[] = {
      {Json::object(), ""},
      {Json{{"role", ""}}, kBadSettings},
      {Json{{"role", "nurse"}}, kBadSettings},
      {Json{{"language", "fr"}}, kBadSettings},
      // a pharmacist's language is pharmacy_language; the physician's is not examined
      {Json{{"role", "pharmacist"}, {"language", "fr"}}, ""},
      {Json{{"role", "pharmacist"}, {"pharmacy_language", "fr"}}, kBadSettings},
      {Json{{"pharmacy_mode", "drugs"}}, kBadSettings},
      {Json{{"specialty", "cardiology"}}, kBadSettings},
      {Json{{"specialty", "dermatology"}}, ""},
      {Json{{"excluded", "감기"}}, "제외 단어는 200자 이하, 최대 1000개까지 등록할 수 있습니다."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(message_of("감기", c.settings), c.message) << c.settings.dump();
}

TEST_F(Lookup, RolesRankAndDistinctDisplays) {
  // Two terms show as 감기: only the better ranked one comes back.
  std::vector<Json> rows = lookup("감기", Json::object());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["english"], "Cold");
  EXPECT_EQ(displays(lookup("타이", Json{{"role", "pharmacist"}})), Names{"타이레놀"});
  EXPECT_EQ(displays(lookup("타이", Json{{"role", "pharmacist"}, {"pharmacy_language", "en"}})),
            Names{"Tylenol"});
  // In English the same two terms have different names, so neither hides the other and both come
  // back.
  EXPECT_EQ(displays(lookup("감기", Json{{"language", "en"}})), Names({"Cold", "Common cold"}));
}

TEST_F(Lookup, ExcludedWordsMatchAnyName) {
  // Excluding the English name drops the row shown in Korean; the next row with
  // the same display is then kept.
  std::vector<Json> rows = lookup("감기", Json{{"excluded", {"COLD"}}});
  ASSERT_EQ(rows.size(), 1u);
  // An excluded word has to equal a whole name: cold removes Cold but leaves Common cold.
  EXPECT_EQ(rows[0]["english"], "Common cold");
  EXPECT_TRUE(lookup("감기", Json{{"excluded", {" 감기 "}}}).empty());
}

TEST_F(Lookup, CacheKeepsQueriesApartAndHandsOutCopies) {
  // HTN and htn normalise to the same word but rank differently, because the case alias is
  // compared with the query as typed. A cache keyed on the normalised word would give the second
  // call the order of the first.
  EXPECT_EQ(displays(lookup("HTN", Json::object())), Names({"고혈압", "혈압"}));
  EXPECT_EQ(displays(lookup("htn", Json::object())), Names({"혈압", "고혈압"}));
  EXPECT_EQ(displays(lookup("HTN", Json::object())), Names({"고혈압", "혈압"}));
  EXPECT_EQ(displays(lookup("htn", Json::object(), 1)), Names{"혈압"});

  std::vector<Json> rows = lookup("고혈", Json::object());
  // The caller changes its own row; the repeated lookup must still show the old name, so cached
  // rows may not be shared with callers.
  rows[0]["display"] = "changed";
  rows.clear();
  EXPECT_EQ(displays(lookup("고혈", Json::object())), Names{"고혈압"});
}

TEST_F(Lookup, NewDataSetMissesTheCache) {
  // This first call fills the cache, so the same query after the switch would return two rows if
  // the cache did not notice the new data set.
  EXPECT_EQ(displays(lookup("감기", Json{{"language", "en"}})), Names({"Cold", "Common cold"}));
  testing::BuiltSet newer = testing::build_set(dir_ / "newer", lookup_sources("Cold remedy"), 2);
  // stage runs before activate, as the database must already lie in the state folder when its
  // manifest is activated.
  ASSERT_TRUE(store::activate(testing::stage(newer, dir_ / "state"), dir_ / "state"));
  EXPECT_EQ(displays(lookup("감기", Json{{"language", "en"}})),
            Names({"Cold", "Common cold", "Cold remedy"}));
}

TEST_F(Lookup, WarmUpRunsAPharmacistLookup) {
  autocomplete_local::clear_cache_for_testing();
  autocomplete_local::warm_up();
  EXPECT_EQ(autocomplete_local::cached_results_for_testing(), 1u);
  // The pharmacist's lookup of the same word is then served from the cache.
  EXPECT_EQ(displays(lookup("타이레놀", Json{{"role", "pharmacist"}}, 10)), Names{"타이레놀"});
  // The count stays at one because the second lookup added no result of its own.
  EXPECT_EQ(autocomplete_local::cached_results_for_testing(), 1u);
}

TEST_F(Lookup, WarmUpFailsWithoutADataSet) {
  store::close_thread();
  store::reset_for_testing();
  EXPECT_EQ(testing::refusal([] { autocomplete_local::warm_up(); }),
            "자동완성 사전이 아직 준비되지 않았습니다.");
}

// One query, two roles: each role gets its own rows, never the other's cached ones.
TEST_F(Lookup, CacheKeepsRolesApart) {
  autocomplete_local::clear_cache_for_testing();
  const Json pharmacist{{"role", "pharmacist"}};
  const Json physician{{"role", "physician"}};
  // The first round fills the cache and the second is answered from it. Two words times two roles
  // make four results, and the physician's empty answers are counted among them.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(displays(lookup("타", pharmacist)), Names{"타이레놀"});
    EXPECT_EQ(displays(lookup("타", physician)), Names{});
    EXPECT_EQ(displays(lookup("아", physician)), Names{});
    EXPECT_EQ(displays(lookup("아", pharmacist)), Names{"아세트아미노펜"});
  }
  EXPECT_EQ(autocomplete_local::cached_results_for_testing(), 4u);
}

}  // namespace
}  // namespace velmora
