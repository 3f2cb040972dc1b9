// What guards a sync: the two locks (a second thread waits, a second process
// is refused at once), the active manifest's number after damage and a
// restart, and the once-per-activation verification of the active release.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "foundation/errors.h"
#include "foundation/secure_store.h"
#include "tests/showcase/shop_service.h"
#include "tests/support/refusal.h"
#include "tests/support/sandbox.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
namespace su = showcase_updates;
using testing::refusal;

class SyncGuard : public ::testing::Test {
 protected:
  fs::path state() const { return dir_ / "shop-content"; }
  su::UpdateOptions options() const {
    return {.state = state(), .transport = &service_.transport()};
  }
  su::ShowcaseSnapshot sync() { return su::update(options()); }
  fs::path root_of(const testing::Release& release) const {
    return fs::weakly_canonical(state()) / "snapshots" /
           (std::to_string(release.payload["sequence"].get<int>()) + "-" +
            secure_store::sha256_hex(release.raw));
  }
  // Holds every file request on the server until open_files() is called.
  void hold_files() {
    service_.before_answer([gate = gate_](const testing::ServerRequest& request) {
      if (request.target.find("/files/") != std::string::npos) gate.wait();
    });
  }
  void open_files() { opened_.set_value(); }

  testing::TempDir dir_;
  testing::ShopService service_;
  std::promise<void> opened_;
  std::shared_future<void> gate_ = opened_.get_future().share();
};

TEST_F(SyncGuard, ASecondThreadWaitsThenSyncsAgainstTheNewRelease) {
  const testing::Release release = testing::plain_release(7);
  service_.publish(release);
  hold_files();
  auto first = std::async(std::launch::async, [&] { return sync(); });
  while (service_.file_hits() == 0)
    std::this_thread::yield();
  auto second = std::async(std::launch::async, [&] { return sync(); });
  // The second cannot ask the service anything while the first holds the lock.
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  EXPECT_EQ(service_.hits("current.json"), 1);
  open_files();
  EXPECT_EQ(first.get().raw, release.raw);
  EXPECT_EQ(second.get().raw, release.raw);
  // It asked with the first one's tag and was told nothing changed.
  const auto asked = service_.requests("current.json");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(testing::header(asked[1], "If-None-Match"),
            "\"" + secure_store::sha256_hex(release.raw) + "\"");
  EXPECT_EQ(service_.file_hits(), 3);
}

// The other process of the test below: this test program started again,
// running only this case, which syncs the folder it is given. A forked copy
// of the test process could not do it: the server's threads may hold the
// allocator's locks at the fork, and the copy would wait for them forever.
constexpr const char* kChildState = "VELMORA_SYNC_CHILD_STATE";
constexpr const char* kChildCa = "VELMORA_SYNC_CHILD_CA";
constexpr const char* kChildRoute = "VELMORA_SYNC_CHILD_ROUTE";

TEST(SyncGuardOtherProcess, Syncs) {
  const char* folder = std::getenv(kChildState);
  if (folder == nullptr) GTEST_SKIP() << "only as the other process of a sync guard test";
  const su::Transport transport(std::string("https://") + testing::ShopService::HOST,
                                {std::getenv(kChildCa), {std::getenv(kChildRoute)}});
  EXPECT_FALSE(su::update({.state = folder, .transport = &transport}).raw.empty());
}

// Starts the other process on state; its exit status tells how its sync went.
pid_t start_other_process(const fs::path& state, const su::Transport::Routing& routing) {
  std::vector<std::string> texts = {fs::read_symlink("/proc/self/exe").string(),
                                    "--gtest_filter=SyncGuardOtherProcess.Syncs"};
  std::vector<std::string> environment = {
      std::string(kChildState) + "=" + state.string(),
      std::string(kChildCa) + "=" + routing.ca_file,
      std::string(kChildRoute) + "=" + routing.connect_to.at(0)};
  for (char** entry = environ; *entry != nullptr; ++entry)
    environment.emplace_back(*entry);
  std::vector<char*> argv, envp;
  for (std::string& text : texts)
    argv.push_back(text.data());
  argv.push_back(nullptr);
  for (std::string& entry : environment)
    envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const int error = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? child : -1;
}

TEST_F(SyncGuard, ASecondProcessIsRefusedAtOnceAndNothingIsTorn) {
  const testing::Release release = testing::plain_release(7);
  service_.publish(release);
  hold_files();
  // The other process: a whole sync, held at its first file.
  const pid_t child = start_other_process(state(), service_.routing());
  ASSERT_GT(child, 0);
  int status = 0;
  while (service_.file_hits() == 0) {
    if (::waitpid(child, &status, WNOHANG) == child) {
      open_files();
      FAIL() << "the other process ended before it asked for a file, status " << status;
    }
    std::this_thread::yield();
  }
  EXPECT_THROW(sync(), OsError);
  // Readers meanwhile see no release rather than part of one.
  EXPECT_FALSE(su::cached(state()));
  open_files();
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_TRUE(su::cached(state()));
  EXPECT_EQ(su::cached(state())->raw, release.raw);
  // No temporary file was left behind, and the lock is free again.
  for (const auto& entry : fs::recursive_directory_iterator(state()))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  service_.forget();
  EXPECT_EQ(sync().raw, release.raw);
  EXPECT_EQ(service_.file_hits(), 0);
}

TEST_F(SyncGuard, ADamagedFileAndARestartDoNotLetAnOlderReleaseIn) {
  const testing::Release five = testing::plain_release(5);
  const testing::Release seven = testing::plain_release(7, {"glove", "pill"});
  service_.publish(five);
  sync();
  service_.publish(seven);
  sync();
  // One photo of the active release is damaged, and the program restarts:
  // no snapshot verifies and the caller remembers no release.
  testing::write_file(root_of(seven) / "product-images/pill.png", "photo of pilL");
  EXPECT_FALSE(su::cached(state()));
  // An older, validly signed release is offered.
  service_.publish(five);
  EXPECT_EQ(refusal([&] { sync(); }), "이전 배포 또는 중복 배포 번호는 반영하지 않습니다.");
  EXPECT_EQ(testing::read_file(state() / "active.json"), seven.raw);
  // The same release again repairs it: only the damaged photo is fetched.
  service_.publish(seven);
  service_.forget();
  EXPECT_EQ(sync().raw, seven.raw);
  EXPECT_EQ(service_.file_hits(), 1);
  EXPECT_EQ(service_.hits("files/" + secure_store::sha256_hex("photo of pill")), 1);
  ASSERT_TRUE(su::cached(state()));
}

TEST_F(SyncGuard, TheActiveReleaseIsVerifiedOncePerChange) {
  const testing::Release release = testing::plain_release(7);
  service_.publish(release);
  sync();
  const auto first = su::cached(state());
  ASSERT_TRUE(first);
  // Nothing changed: the same verified catalog, not a new one.
  EXPECT_EQ(su::cached(state())->data, first->data);
  // A file rewritten with other bytes of the same length is noticed.
  const fs::path photo = root_of(release) / "product-images/glove.png";
  testing::write_file(photo, "photo of glovf");
  EXPECT_FALSE(su::cached(state()));
  // Put back: verified again, into a new catalog.
  testing::write_file(photo, "photo of glove");
  const auto back = su::cached(state());
  ASSERT_TRUE(back);
  EXPECT_NE(back->data, first->data);
  // Replaced by another file (a new identity) with the same bytes and time.
  const auto when = fs::last_write_time(photo);
  testing::write_file(photo.string() + ".new", "photo of glove");
  fs::last_write_time(photo.string() + ".new", when);
  fs::rename(photo.string() + ".new", photo);
  const auto replaced = su::cached(state());
  ASSERT_TRUE(replaced);
  EXPECT_NE(replaced->data, back->data);
  // Rewritten in place with other bytes of the same length and its time put
  // back: size, time and identity are those remembered, the bytes are not.
  const auto kept = fs::last_write_time(photo);
  {
    std::ofstream rewrite(photo, std::ios::binary | std::ios::in | std::ios::out);
    rewrite << "photo of glovf";
  }
  fs::last_write_time(photo, kept);
  EXPECT_FALSE(su::cached(state()));
  testing::write_file(photo, "photo of glove");
  EXPECT_TRUE(su::cached(state()));
  // The verified-whole form never keeps anything.
  EXPECT_TRUE(su::cached(state(), su::catalog_rules()));
}

TEST_F(SyncGuard, NotModifiedWithoutAnyReleaseIsAnError) {
  struct Unchanged : su::Source {
    std::optional<std::string> get(std::string_view, std::size_t, std::string_view) const override {
      return std::nullopt;
    }
  } unchanged;
  EXPECT_EQ(refusal([&] { su::update({.state = state(), .transport = &unchanged}); }),
            "저장된 쇼핑몰 자료가 없습니다.");
}

}  // namespace
}  // namespace velmora
