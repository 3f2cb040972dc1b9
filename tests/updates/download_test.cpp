// The installer download: size bound while receiving, proof before the
// rename, the stored manifest byte for byte.
#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "tests/support/refusal.h"
#include "tests/support/sandbox.h"
#include "tests/updates/update_fixture.h"
#include "updates/update_service.h"

namespace velmora::update_service {
namespace {

namespace fs = std::filesystem;
using testing::refusal;

class DownloadTest : public ::testing::Test {
 protected:
  // The one different byte means that pieces written in the wrong order would not give the same
  // file. It has to be set before the payload is built from these bytes, and the payload before it
  // is signed.
  DownloadTest() : installer(600000, 'q') {
    installer[12345] = 'z';
    payload = testing::update_payload("1.0.7", installer);
    raw = testing::signed_update(payload);
  }
  // The space callback reads the member when it is called, so a test can change space between
  // downloads. A progress vector must outlive the download that fills it.
  DownloadOptions options(testing::FakeServer& server, std::vector<int>* progress = nullptr) {
    DownloadOptions o;
    o.directory = dir / "updates";
    o.opener = server.opener();
    o.space = [this](const fs::path&) { return space; };
    if (progress) o.progress = [progress](int p) { progress->push_back(p); };
    return o;
  }
  fs::path folder() const { return dir / "updates" / "1.0.7"; }
  // The .part file holds the download until it is proved, so one that remains means an unfinished
  // attempt was not cleaned up.
  bool leftovers() const { return fs::exists(folder() / "Velmora-Pharmacist-Setup-1.0.7.part"); }

  testing::TempDir dir;
  std::string installer;
  Json payload;
  std::string raw;
  std::uintmax_t space = std::uintmax_t(1) << 40;
};

TEST_F(DownloadTest, StoresTheProvedInstallerAndTheManifestBytes) {
  testing::FakeServer server;
  server.put(release_url("1.0.7"), installer);
  std::vector<int> progress;
  fs::path stored = download(raw, options(server, &progress));
  EXPECT_EQ(stored, folder() / "update.json");
  EXPECT_EQ(testing::read_file(stored), raw);
  EXPECT_EQ(testing::read_file(folder() / "Velmora-Pharmacist-Setup-1.0.7.exe"), installer);
  // Percentages are cut, not rounded. The values fit pieces of 262144 bytes: 262144 of 600000 is
  // 43.7, 524288 is 87.4, and the short last piece reaches 100.
  EXPECT_EQ(progress, (std::vector<int>{43, 87, 100}));
  EXPECT_FALSE(leftovers());
  // Reading the stored manifest back shows that its signature still holds, which depends on the
  // bytes being kept unchanged.
  EXPECT_TRUE(parse_manifest(testing::read_file(stored)));
}

TEST_F(DownloadTest, BodiesThatDoNotMatchAreRefusedAndLeaveNothing) {
  // An installer of this version already in place survives every refusal.
  fs::create_directories(folder());
  testing::write_file(folder() / "Velmora-Pharmacist-Setup-1.0.7.exe", "earlier");
  std::string changed = installer;
  // The length stays at 600000, so this body passes the size checks and is caught by the digest.
  changed[0] ^= 1;
  // Too many bytes are refused while receiving, too few only once the body has ended, hence the
  // two different size messages.
  struct Case {
    const char* name;
    std::string body;
    const char* message;
  } cases[] = {
      {"one byte more", installer + "x", "허용된 설치파일 크기를 초과했습니다."},
      {"one byte short", installer.substr(1), "설치파일 크기가 일치하지 않습니다."},
      {"empty", "", "설치파일 크기가 일치하지 않습니다."},
      {"one byte changed", changed, "설치파일 검증에 실패했습니다. 다시 다운로드하세요."},
  };
  for (const Case& c : cases) {
    testing::FakeServer server;
    server.put(release_url("1.0.7"), c.body);
    std::vector<int> progress;
    EXPECT_EQ(refusal([&] { download(raw, options(server, &progress)); }), c.message) << c.name;
    EXPECT_FALSE(leftovers()) << c.name;
    EXPECT_FALSE(fs::exists(folder() / "update.json")) << c.name;
    EXPECT_EQ(testing::read_file(folder() / "Velmora-Pharmacist-Setup-1.0.7.exe"), "earlier");
    // Progress is reported per received piece, so an empty body reports nothing, not even 0.
    if (c.body.empty()) {
      EXPECT_TRUE(progress.empty());
    }
  }
}

TEST_F(DownloadTest, EndlessBodyIsCutOffAtTheFirstPieceOverTheBound) {
  testing::FakeServer server;
  server.put_endless(release_url("1.0.7"));
  EXPECT_EQ(refusal([&] { download(raw, options(server)); }),
            "허용된 설치파일 크기를 초과했습니다.");
  // The bound is checked piece by piece, so at most one PIECE beyond the signed 600000 bytes is
  // taken from the server.
  EXPECT_LE(server.endless_served(), installer.size() + PIECE);
  EXPECT_FALSE(leftovers());
}

TEST_F(DownloadTest, LeftoverTemporaryFileIsOverwritten) {
  fs::create_directories(folder());
  // Longer than the installer on purpose: if the file were not cut when reopened, 300000 old bytes
  // would remain at its end.
  testing::write_file(folder() / "Velmora-Pharmacist-Setup-1.0.7.part", std::string(900000, 'L'));
  testing::FakeServer server;
  server.put(release_url("1.0.7"), installer);
  download(raw, options(server));
  EXPECT_EQ(testing::read_file(folder() / "Velmora-Pharmacist-Setup-1.0.7.exe"), installer);
}

TEST_F(DownloadTest, FreeSpaceAndNotNewer) {
  testing::FakeServer server;
  server.put(release_url("1.0.7"), installer);
  space = installer.size() + SPACE_MARGIN - 1;
  // The inner catch checks the text and throws again, so that EXPECT_THROW can still check the
  // type.
  EXPECT_THROW(
      {
        try {
          download(raw, options(server));
        } catch (const OsError& e) {
          EXPECT_STREQ(e.what(), "다운로드할 디스크 공간이 부족합니다.");
          throw;
        }
      },
      OsError);
  // The updates folder exists but the version folder does not, so the space check falls between
  // creating the two.
  EXPECT_TRUE(fs::exists(dir / "updates"));
  EXPECT_FALSE(fs::exists(folder()));
  // Now exactly the installer size plus the margin, which is enough: the limit itself is allowed.
  space += 1;
  EXPECT_NO_THROW(download(raw, options(server)));

  // A downgrade or the running version: refused, nothing created.
  testing::TempDir other;
  for (const char* older : {"1.0.6", "1.0.5"}) {
    DownloadOptions o = options(server);
    o.directory = other / "updates";
    const std::string old_raw = testing::signed_update(testing::update_payload(older, installer));
    // The manifest is properly signed, so only its version stands in the way, and it is checked
    // before any folder is made.
    EXPECT_EQ(refusal([&] { download(old_raw, o); }), "이미 같은 버전 또는 더 새로운 버전입니다.");
    EXPECT_FALSE(fs::exists(other / "updates"));
  }
}

TEST_F(DownloadTest, ProvedFileSwappedBeforeUseIsRefused) {
  testing::FakeServer server;
  server.put(release_url("1.0.7"), installer);
  download(raw, options(server));
  const fs::path exe = folder() / "Velmora-Pharmacist-Setup-1.0.7.exe";
  // An empty text means that nothing was refused.
  EXPECT_EQ(refusal([&] { verify_installer(exe, payload); }), "");
  std::string swapped = installer;
  // Changes the last of 600000 bytes, so the proof has to read the file to its end to notice.
  swapped[599999] ^= 1;
  testing::write_file(exe, swapped);
  EXPECT_EQ(refusal([&] { verify_installer(exe, payload); }),
            "설치파일 검증에 실패했습니다. 다시 다운로드하세요.");
  // A file that cannot be opened is a system error, not a failed proof, and so has a different
  // type.
  EXPECT_THROW(verify_installer(folder() / "missing.exe", payload), OsError);
}

}  // namespace
}  // namespace velmora::update_service
