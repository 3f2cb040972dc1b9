// The dictionary updater against a fake release host serving real signed,
// encrypted data sets.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "dictionary/autocomplete_store.h"
#include "foundation/errors.h"
#include "tests/dictionary/dataset_fixture.h"
#include "tests/support/refusal.h"
#include "tests/support/sandbox.h"
#include "tests/updates/update_fixture.h"
#include "updates/autocomplete_updates.h"

namespace velmora::autocomplete_updates {
namespace {

namespace fs = std::filesystem;
namespace store = autocomplete_store;
using testing::refusal;

// Each test starts with bundled set 5 active and set 6 on offer, so the first successful update
// has something newer to fetch.
class DictionaryUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store outlives a single test, so whatever an earlier one left has to go before
    // initialize() points it at this test's folders.
    store::reset_for_testing();
    store::close_thread();
    testing::BuiltSet bundled = testing::build_set(dir / "bundled", testing::tiny_sources(), 5);
    store::initialize(dir / "bundled", state());
    published = testing::build_set(dir / "published", testing::tiny_sources(), 6, "v6");
  }
  void TearDown() override {
    // The thread's connection is closed here because dir, a member, deletes its files only after
    // TearDown has run.
    store::close_thread();
    store::reset_for_testing();
  }
  fs::path state() const { return dir / "state"; }
  std::string file_name() const {
    return published.payload["file"]["sha256"].get<std::string>() + ".cdb";
  }
  // The manifest is the genuine one whatever the body is, so a test can spoil the data alone and
  // still get past the manifest check.
  testing::FakeServer serving(const std::string& body) {
    testing::FakeServer server;
    server.put(manifest_url(), published.manifest);
    server.put(data_url(6), body);
    return server;
  }
  UpdateOptions options(testing::FakeServer& server) {
    UpdateOptions o;
    o.state = state();
    o.opener = server.opener();
    // Reports 2^40 bytes free, so the outcome does not depend on the disk the tests run on.
    o.space = [](const fs::path&) { return std::uintmax_t(1) << 40; };
    return o;
  }
  int part_files() const {
    int count = 0;
    // The iterator would throw on a missing folder, and an update refused early may not have
    // created it.
    if (!fs::exists(state() / "data")) return 0;
    for (const auto& e : fs::directory_iterator(state() / "data"))
      count += e.path().extension() == ".part";
    return count;
  }

  testing::TempDir dir;
  testing::BuiltSet published;
};

TEST_F(DictionaryUpdate, FetchesProvesActivatesAndPrunesAnAbandonedPart) {
  fs::create_directories(state() / "data");
  const fs::path abandoned = state() / "data" / (std::string(64, 'e') + ".part");
  testing::write_file(abandoned, "crash");
  // Eight days back, so the file counts as abandoned and not as a download still under way.
  fs::last_write_time(abandoned, fs::last_write_time(abandoned) - std::chrono::hours(24 * 8));

  testing::FakeServer server = serving(testing::read_file(published.database));
  EXPECT_TRUE(update(options(server)));
  ASSERT_TRUE(store::current());
  EXPECT_EQ(store::current()->payload["sequence"], 6);
  EXPECT_EQ(store::current()->path, state() / "data" / file_name());
  EXPECT_EQ(testing::read_file(state() / "active-data.json"), published.manifest);
  EXPECT_EQ(testing::read_file(state() / "update.lock"), "0");
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_EQ(part_files(), 0);
  EXPECT_EQ(server.requested(), (std::vector<std::string>{manifest_url(), data_url(6)}));
  // The lookups of this thread now read the new set.
  EXPECT_EQ(store::connection().generation, published.payload["file"]["sha256"]);

  // Published again: nothing newer, no download.
  testing::FakeServer again = serving("unused");
  // Set 6 is active by now, so the same manifest gives false. The body would not pass the proof if
  // it were fetched.
  EXPECT_FALSE(update(options(again)));
  EXPECT_EQ(again.requested(), std::vector<std::string>{manifest_url()});
}

TEST_F(DictionaryUpdate, BadBodiesAreRefusedAndLeaveNoPartFile) {
  const std::string good = testing::read_file(published.database);
  std::string changed = good;
  // Flipping one bit keeps the length, so only the digest can tell this body from the good one.
  changed[5000] ^= 1;
  // A body that is too long is refused by its size, but a short one gets the same message as a
  // damaged one. Every refusal leaves set 5 active, so the cases can run one after another on the
  // same state.
  struct Case {
    const char* name;
    std::string body;
    const char* message;
  } cases[] = {
      {"one byte more", good + "x", "자동완성 다운로드 크기가 일치하지 않습니다."},
      {"one byte short", good.substr(1), "자동완성 자료가 손상되었거나 변경되었습니다."},
      {"one byte changed", changed, "자동완성 자료가 손상되었거나 변경되었습니다."},
  };
  for (const Case& c : cases) {
    testing::FakeServer server = serving(c.body);
    EXPECT_EQ(refusal([&] { update(options(server)); }), c.message) << c.name;
    EXPECT_EQ(part_files(), 0) << c.name;
    EXPECT_FALSE(fs::exists(state() / "data" / file_name())) << c.name;
    EXPECT_EQ(store::current()->payload["sequence"], 5) << c.name;
  }
  testing::FakeServer endless;
  endless.put(manifest_url(), published.manifest);
  endless.put_endless(data_url(6));
  EXPECT_EQ(refusal([&] { update(options(endless)); }),
            "자동완성 다운로드 크기가 일치하지 않습니다.");
  // The reader may notice the excess only after taking in a whole piece, so up to one PIECE beyond
  // the signed size is allowed.
  EXPECT_LE(endless.endless_served(),
            published.payload["file"]["size"].get<std::uint64_t>() + update_service::PIECE);
  EXPECT_EQ(part_files(), 0);

  testing::FakeServer big;
  big.put(manifest_url(), std::string(MAX_MANIFEST + 1, ' '));
  EXPECT_EQ(refusal([&] { update(options(big)); }), "자동완성 업데이트 정보가 너무 큽니다.");

  testing::FakeServer full = serving(good);
  UpdateOptions o = options(full);
  const auto size = published.payload["file"]["size"].get<std::uintmax_t>();
  // One byte less than the data file plus the margin, the largest amount that must still be
  // refused.
  o.space = [&](const fs::path&) { return size + update_service::SPACE_MARGIN - 1; };
  EXPECT_THROW(update(o), OsError);
  // Only the manifest was requested: the space check comes after the size is known and before the
  // data is asked for.
  EXPECT_EQ(full.requested(), std::vector<std::string>{manifest_url()});
}

TEST_F(DictionaryUpdate, SecondConcurrentUpdateReturnsFalseAtOnce) {
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  testing::FakeServer server = serving(testing::read_file(published.database));
  auto serve = server.opener();
  UpdateOptions slow = options(server);
  // Stops the first update inside its manifest request, at a point where it already counts as
  // running. The promise can be set only once, so this relies on the manifest being opened once.
  slow.opener = [&, serve](const std::string& url) {
    if (url == manifest_url()) {
      entered.set_value();
      released.wait();
    }
    return serve(url);
  };
  // A deferred task would not start before first.get(), and the wait on the next line would never
  // end.
  auto first = std::async(std::launch::async, [&] { return update(slow); });
  entered.get_future().wait();
  bool contacted = false;
  UpdateOptions second = options(server);
  second.opener = [&](const std::string& url) {
    contacted = true;
    return serve(url);
  };
  // These checks must not be ASSERTs: returning early would destroy first, whose destructor waits
  // for an update that nobody has released.
  EXPECT_FALSE(update(second));
  EXPECT_FALSE(contacted);
  release.set_value();
  EXPECT_TRUE(first.get());
}

TEST_F(DictionaryUpdate, LockHeldByAnotherProcessGivesCurrent) {
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t child = ::fork();
  if (child == 0) {
    // The child keeps the lock while it blocks on the done pipe. _exit then ends it without
    // running the destructors or the test framework's own shutdown.
    ProcessLock lock(state());
    char c = lock.held() ? '1' : '0';
    (void)!::write(ready[1], &c, 1);
    (void)!::read(done[0], &c, 1);
    ::_exit(0);
  }
  char held = 0;
  // Waiting for this byte makes sure the child has tried the lock before the parent does.
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  EXPECT_EQ(held, '1');
  testing::FakeServer server = serving(testing::read_file(published.database));
  EXPECT_FALSE(update(options(server)));
  EXPECT_TRUE(server.requested().empty());
  {
    ProcessLock mine(state());
    EXPECT_FALSE(mine.held());
  }
  // The check turns the false of a refused lock into the message "current", the same as when
  // nothing newer is published.
  auto check = start_check([&] { return update(options(server)); });
  std::string message;
  for (int i = 0; i < 500 && message.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    message = check->take();
  }
  EXPECT_EQ(message, "current");
  (void)!::write(done[1], "x", 1);
  // Reaping the child first guarantees that its lock is gone before the last update tries to take
  // it.
  int status = 0;
  ::waitpid(child, &status, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]})
    ::close(fd);
  // Released with the other process: the update goes through.
  EXPECT_TRUE(update(options(server)));
}

TEST(DictionaryCheck, WorkerThreadNameAndMessages) {
  std::string name;
  auto updated = start_check([&] {
    char buffer[32] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
    return true;
  });
  auto offline = start_check([]() -> bool { throw OsError("network down"); });
  std::string a, b;
  // Polls for at most 500 times 10 ms, about five seconds. A check that has answered is not asked
  // again, so a later take() cannot overwrite its message.
  for (int i = 0; i < 500 && (a.empty() || b.empty()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (a.empty()) a = updated->take();
    if (b.empty()) b = offline->take();
  }
  EXPECT_EQ(a, "updated");
  EXPECT_EQ(b, "offline");
  EXPECT_EQ(name, std::string(THREAD_NAME).substr(0, 15));  // the system's limit
}

}  // namespace
}  // namespace velmora::autocomplete_updates
