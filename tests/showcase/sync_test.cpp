// One sync against the showcase service on loopback HTTPS: first download,
// 304, the sequence rule, shared files, the file budget and its resumption,
// activation and clean-up.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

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

// One text covers both a lower number and an equal number with other bytes.
const std::string kOlder = "이전 배포 또는 중복 배포 번호는 반영하지 않습니다.";

// Each test gets its own empty state folder and its own service, so nothing is active until the
// test's first successful sync.
class Sync : public ::testing::Test {
 protected:
  fs::path state() const { return dir_ / "shop-content"; }
  su::UpdateOptions options() const {
    // Options not named here keep their defaults, the clock among them. The transport is borrowed
    // from service_, so the options must not outlive the fixture.
    return {.state = state(), .transport = &service_.transport()};
  }
  su::ShowcaseSnapshot sync() { return su::update(options()); }
  std::string sync_refusal() {
    return refusal([&] { sync(); });
  }
  std::string active() const { return testing::read_file(state() / "active.json"); }
  // Lists one level, links and foreign names included. It throws if the snapshots folder does not
  // exist yet, so call it after a sync that stored files.
  std::set<std::string> folders() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(state() / "snapshots"))
      names.insert(entry.path().filename().string());
    return names;
  }
  // Builds the folder name independently: the sequence, a dash and the digest of the whole signed
  // text. Two releases with the same number therefore get different folders.
  static std::string folder_of(const testing::Release& release) {
    return std::to_string(release.payload["sequence"].get<int>()) + "-" +
           secure_store::sha256_hex(release.raw);
  }

  testing::TempDir dir_;
  testing::ShopService service_;
};

TEST_F(Sync, FirstSyncFetchesEverythingThenAsksConditionally) {
  const testing::Release release = testing::plain_release(7);
  service_.publish(release);
  const su::ShowcaseSnapshot first = sync();
  ASSERT_TRUE(first.data);
  EXPECT_EQ(first.data->products.size(), 2u);
  EXPECT_EQ(first.raw, release.raw);
  EXPECT_EQ(first.root, fs::weakly_canonical(state()) / "snapshots" / folder_of(release));
  // With no active release there is no tag to send.
  EXPECT_EQ(testing::header(service_.requests("current.json")[0], "If-None-Match"), "");
  // The catalog and the two product photos.
  EXPECT_EQ(service_.file_hits(), 3);
  EXPECT_EQ(active(), release.raw);
  EXPECT_EQ(folders(), std::set<std::string>{folder_of(release)});
  EXPECT_EQ(testing::read_file(state() / "sync.lock"), "0");

  // Unchanged: the tag is sent, 304 comes back, nothing is fetched or written.
  const auto written = fs::last_write_time(state() / "active.json");
  // Clears the recorded requests, so index 0 and the hit counts below belong to the second sync.
  service_.forget();
  const su::ShowcaseSnapshot again = sync();
  EXPECT_EQ(testing::header(service_.requests("current.json")[0], "If-None-Match"),
            "\"" + secure_store::sha256_hex(release.raw) + "\"");
  EXPECT_EQ(service_.file_hits(), 0);
  EXPECT_EQ(again.raw, release.raw);
  // An unchanged write time shows the file was left alone, which equal contents could not show.
  EXPECT_EQ(fs::last_write_time(state() / "active.json"), written);

  // The same manifest again without a 304: not newer, equal bytes, no download.
  testing::ServerReply plain;
  plain.body = release.raw;
  // An equal number is accepted here because the bytes are equal too; the next test has the same
  // number with other bytes refused.
  service_.put("current.json", plain);
  service_.forget();
  EXPECT_EQ(sync().raw, release.raw);
  EXPECT_EQ(service_.file_hits(), 0);
}

TEST_F(Sync, AnOlderOrReusedNumberIsRefused) {
  service_.publish(testing::plain_release(7));
  const std::string seven = sync().raw;
  // With 7 active: a lower number, the same number with other products, and the same number as a
  // closed release.
  for (const testing::Release& other :
       {testing::plain_release(6), testing::plain_release(7, {"other", "nadol"}),
        testing::closed_release(7)}) {
    service_.publish(other);
    EXPECT_EQ(sync_refusal(), kOlder);
    EXPECT_EQ(active(), seven);
  }
}

TEST_F(Sync, ANewReleaseFetchesOnlyWhatChangedAndCleansUp) {
  const testing::Release seven = testing::plain_release(7);
  // Each release shares the glove photo with the one before it and brings one new photo.
  const testing::Release eight = testing::plain_release(8, {"glove", "pill"});
  const testing::Release nine = testing::plain_release(9, {"glove", "tablet"});
  service_.publish(seven);
  sync();
  // Strangers in the snapshots folder: a name of another form, and a link
  // with a release's name.
  fs::create_directories(state() / "snapshots" / "keep-me");
  testing::TempDir outside;
  // 64 hex digits after a number have the form of a release folder, so the name alone would not
  // spare this entry from clean-up.
  const std::string link_name = "1-" + std::string(64, 'e');
  fs::create_directory_symlink(outside.path(), state() / "snapshots" / link_name);

  service_.publish(eight);
  service_.forget();
  EXPECT_EQ(sync().raw, eight.raw);
  // The catalog and the new photo; the glove photo is copied from release 7.
  EXPECT_EQ(service_.file_hits(), 2);
  EXPECT_EQ(service_.hits("files/" + secure_store::sha256_hex("photo of glove")), 0);
  // Release 7 was active until now and is kept beside its successor.
  EXPECT_EQ(folders(),
            (std::set<std::string>{folder_of(seven), folder_of(eight), "keep-me", link_name}));

  service_.publish(nine);
  EXPECT_EQ(sync().raw, nine.raw);
  // The window moves on: 7 and 8 were kept after the last sync, 8 and 9 after this one. The two
  // strangers stay through both.
  EXPECT_EQ(folders(),
            (std::set<std::string>{folder_of(eight), folder_of(nine), "keep-me", link_name}));
  EXPECT_TRUE(fs::exists(outside.path()));
}

TEST_F(Sync, AClosedReleaseHasNoCatalogAndNoFolder) {
  const testing::Release closed = testing::closed_release(3);
  service_.publish(closed);
  const su::ShowcaseSnapshot snapshot = sync();
  EXPECT_FALSE(snapshot.data);
  EXPECT_FALSE(snapshot.manifest["available"].get<bool>());
  EXPECT_EQ(active(), closed.raw);
  EXPECT_EQ(service_.file_hits(), 0);
  // The snapshot still names a root path, but nothing was created there.
  EXPECT_FALSE(fs::exists(snapshot.root));
  // An open release follows it.
  service_.publish(testing::plain_release(4));
  // 4 is above 3, so the sequence rule lets it in; a closed release does not end the series.
  EXPECT_TRUE(sync().data);
}

TEST_F(Sync, ErrorAnswersLeaveTheDiskAlone) {
  service_.publish(testing::plain_release(7));
  const std::string seven = sync().raw;
  // A newer release is waiting, so an error answer mistaken for success would show up as a change
  // on disk.
  service_.publish(testing::plain_release(8, {"glove", "pill"}));
  const auto before = folders();

  testing::ServerReply moved;
  moved.status = 302;
  moved.reason = "Found";
  moved.headers = {{"Location", "https://elsewhere.velmora.co.kr/showcase/v1/current.json"}};
  service_.put("current.json", moved);
  EXPECT_EQ(sync_refusal(), "쇼핑몰 서버 주소가 변경되었습니다.");
  for (int status : {404, 503}) {
    testing::ServerReply error;
    error.status = status;
    error.reason = "No";
    service_.put("current.json", error);
    // Caught by hand because the status has to be read. ADD_FAILURE lets the loop go on to the
    // next status.
    try {
      sync();
      ADD_FAILURE() << status;
    } catch (const HttpError& failure) {
      EXPECT_EQ(failure.status(), status);
    }
  }
  EXPECT_EQ(active(), seven);
  EXPECT_EQ(folders(), before);

  // A file that fails: what came before it stays for the next sync.
  service_.clear_overrides();
  // Files are addressed by the digest of their contents, so this override breaks the pill photo
  // alone. The glove photo can come from release 7.
  testing::ServerReply gone;
  gone.status = 500;
  gone.reason = "Broken";
  service_.put("files/" + secure_store::sha256_hex("photo of pill"), gone);
  EXPECT_THROW(sync(), HttpError);
  // active.json still holds release 7, so activation waits until the files are complete. The
  // folders are not compared here, since the unfinished release may have left some files.
  EXPECT_EQ(active(), seven);
}

TEST_F(Sync, TheFileBudgetRunsOutAndTheNextSyncResumes) {
  const testing::Release release = testing::plain_release(7);
  service_.publish(release);
  // Every look at the clock is 40 s later: the first file fits the 60 s
  // budget, the second finds it spent.
  auto clock = std::make_shared<std::chrono::steady_clock::time_point>();
  su::UpdateOptions slow = options();
  // The clock reads 40, 80, 120 s. Counted from the first reading, 40 s is within the budget and
  // 80 s is past it. The time sits behind a shared pointer so that copies of the callable advance
  // one clock.
  slow.monotonic = [clock] { return *clock += std::chrono::seconds(40); };
  try {
    su::update(slow);
    ADD_FAILURE() << "the budget should run out";
  } catch (const TimeoutError& error) {
    EXPECT_STREQ(error.what(), "다음 자동 확인에서 다운로드를 이어갑니다.");
  }
  EXPECT_EQ(service_.file_hits(), 1);
  // The file already fetched stays on disk, but readers must not see an unfinished release.
  EXPECT_FALSE(fs::exists(state() / "active.json"));
  EXPECT_FALSE(su::cached(state()));

  service_.forget();
  EXPECT_EQ(sync().raw, release.raw);
  // Two of the three files: the one fetched before the budget ran out is reused.
  EXPECT_EQ(service_.file_hits(), 2);
  // The same signed text gives the same folder name, so the second sync continued in the first
  // one's folder.
  EXPECT_EQ(folders().size(), 1u);
}

TEST_F(Sync, WrongBytesFromTheServiceAreNeverStored) {
  const testing::Release release = testing::plain_release(7);
  service_.publish(release);
  testing::ServerReply wrong;
  // As long as "photo of glove", with the last letter changed, so a size check could not tell them
  // apart.
  wrong.body = "photo of glovf";
  service_.put("files/" + secure_store::sha256_hex("photo of glove"), wrong);
  EXPECT_EQ(sync_refusal(), "쇼핑몰 자료가 손상되어 이전 자료를 유지합니다.");
  EXPECT_FALSE(fs::exists(state() / "active.json"));
  // The wrong bytes must not be found under the photo's final name, where a later sync could take
  // them for a finished file.
  EXPECT_FALSE(fs::exists(state() / "snapshots" / folder_of(release) / "product-images/glove.png"));
}

}  // namespace
}  // namespace velmora
