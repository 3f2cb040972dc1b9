// The dictionary updater end to end: a signed manifest and a real encrypted
// data set on the release host over loopback HTTPS are fetched, proved,
// activated, and the dictionary lookups complete from the new set.
#include <gtest/gtest.h>

#include <future>

#include "dictionary/autocomplete_local.h"
#include "dictionary/autocomplete_store.h"
#include "foundation/app_paths.h"
#include "tests/dictionary/dataset_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/updates/release_host.h"
#include "updates/autocomplete_updates.h"

namespace velmora::autocomplete_updates {
namespace {

namespace fs = std::filesystem;
namespace store = autocomplete_store;

std::vector<std::string> completions(const std::string& prefix) {
  std::vector<std::string> out;
  for (const Json& row : autocomplete_local::lookup(prefix, Json{{"role", "pharmacist"}}))
    out.push_back(row["display"].get<std::string>());
  return out;
}

TEST(DictionaryOverHttps, FetchedProvedActivatedAndCompleted) {
  testing::TempDir dir;
  app_paths::set_root_for_testing(dir.path());
  testing::write_file(dir / "assets/specialty-profiles.json",
                      R"([{"id":"internal-medicine","name":"내과"}])");
  store::reset_for_testing();
  store::close_thread();
  testing::build_set(dir / "bundled", testing::tiny_sources(), 5);
  store::initialize(dir / "bundled", dir / "state");
  dataset::Sources newer = testing::tiny_sources();
  newer.pharmacy.push_back({"게보린", "게보린", "Geworin", "product", "starter", {}});
  const testing::BuiltSet published = testing::build_set(dir / "published", newer, 6, "v6");
  EXPECT_TRUE(completions("게보").empty());

  testing::ReleaseHost host;
  host.put(manifest_url(), published.manifest);
  host.put(data_url(6), testing::read_file(published.database));
  UpdateOptions options;
  options.state = dir / "state";
  EXPECT_TRUE(update(options));
  EXPECT_EQ(host.hits(manifest_url()), 1);
  EXPECT_EQ(host.hits(data_url(6)), 1);
  EXPECT_EQ(store::current()->payload["sequence"], 6);
  EXPECT_EQ(testing::read_file(dir / "state" / "active-data.json"), published.manifest);

  // This thread and a fresh one both complete from the new set.
  EXPECT_EQ(completions("게보"), std::vector<std::string>{"게보린"});
  std::vector<std::string> elsewhere = std::async(std::launch::async, [] {
                                         std::vector<std::string> found = completions("게보");
                                         store::close_thread();
                                         return found;
                                       }).get();
  EXPECT_EQ(elsewhere, std::vector<std::string>{"게보린"});

  // Published again: nothing newer, the data file is not fetched again.
  EXPECT_FALSE(update(options));
  EXPECT_EQ(host.hits(data_url(6)), 1);
  store::close_thread();
  store::reset_for_testing();
}

}  // namespace
}  // namespace velmora::autocomplete_updates
