/*
 * Checks how a signed release already laid out on disk is verified into a snapshot, and when it is
 * refused. The fixture's store() signs a payload, writes its files below the snapshot root and
 * puts the signed text in active.json. A test then damages the disk or calls store() again, and
 * compares the refusal text or the returned snapshot. snapshot() is handed the signed text
 * directly, while cached() has to find it through active.json. raw_ and root_ follow the latest
 * store() call, so checks after a second call concern the second release.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "showcase/showcase_updates.h"
#include "tests/showcase/catalog_fixture.h"
#include "tests/showcase/release_fixture.h"
#include "tests/support/refusal.h"
#include "tests/support/sandbox.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
namespace su = showcase_updates;
using testing::refusal;

// Refusal texts are compared whole, so a case passes when the intended check refused, not when
// some other check got there first.
const char* const kStorePath = "쇼핑몰 저장 경로를 확인해 주세요.";
const char* const kFilePath = "쇼핑몰 파일 경로가 올바르지 않습니다.";
const char* const kPhotos = "상품 사진과 배포 목록이 일치하지 않습니다.";
const char* const kDamaged = "쇼핑몰 자료가 손상되어 이전 자료를 유지합니다.";

const std::string kPhoto = "photo bytes";
// The second product has an empty image. The release carries a.png alone and still verifies, so a
// row without a photo asks for no file.
const std::string kCatalog =
    R"({"schema": 1, "products": [{"image": "product-images/a.png"}, {"image": ""}]})";

// Keeps row order and empty names, so a comparison also sees the products without a photo.
std::vector<std::string> images(const ShowcaseCatalog& catalog) {
  std::vector<std::string> out;
  for (const ShowcaseProduct& row : catalog.products)
    out.push_back(row.image);
  return out;
}

// A plain release with one photo, stored as the sync would store it.
class StoredRelease : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each entry is made from the same constant that is written to disk, so the release verifies
    // until a test changes one side.
    files_ = {{"product-showcase.json", testing::entry_of(kCatalog)},
              {"product-images/a.png", testing::entry_of(kPhoto)}};
    store(testing::open_payload(files_),
          {{"product-showcase.json", kCatalog}, {"product-images/a.png", kPhoto}});
  }

  // The payload and the contents are separate arguments: a test can sign one list of files and
  // store another. An earlier release's folder is not removed, but a new signed text gives a new
  // root_.
  void store(const Json& payload, const std::map<std::string, std::string>& contents) {
    raw_ = testing::sign_release(payload);
    // Needs raw_ signed first, because the folder name depends on the signed text.
    root_ = su::snapshot_root(state(), raw_, payload);
    for (const auto& [name, bytes] : contents) {
      // Names such as product-images/a.png need their subfolder. With empty contents the loop
      // makes no folder at all, which the closed release test relies on.
      fs::create_directories((root_ / name).parent_path());
      testing::write_file(root_ / name, bytes);
    }
    testing::write_file(state() / "active.json", raw_);
  }

  fs::path state() const { return dir_.path() / "shop-content"; }
  // Tells why verification failed, where cached() tells just whether it did.
  std::string snapshot_refusal() {
    return refusal([&] { su::snapshot(raw_, state(), testing::rules()); });
  }
  // A failed verification comes back as an empty optional, not as an exception.
  bool cached() { return su::cached(state(), testing::rules()).has_value(); }

  testing::TempDir dir_;
  Json files_;
  std::string raw_;
  fs::path root_;
};

TEST_F(StoredRelease, VerifiesIntoASnapshot) {
  testing::GateCall gate;
  const su::ShowcaseSnapshot snapshot = su::snapshot(raw_, state(), testing::rules(&gate));
  EXPECT_EQ(snapshot.raw, raw_);
  EXPECT_EQ(snapshot.manifest["files"], files_);
  ASSERT_TRUE(snapshot.data);
  EXPECT_EQ(images(*snapshot.data), (std::vector<std::string>{"product-images/a.png", ""}));
  EXPECT_EQ(snapshot.root, root_);
  // root_ comes from the same function as snapshot.root, so the equality above says little about
  // its form; this and the next check do.
  EXPECT_TRUE(root_.is_absolute());
  EXPECT_EQ(root_.filename().string().substr(0, 2), "7-");
  // Photos are files of the snapshot folder.
  EXPECT_EQ(gate.assets, root_);
  // The compressed catalog test below expects the opposite.
  EXPECT_FALSE(gate.remote_images);
  EXPECT_TRUE(cached());
}

TEST_F(StoredRelease, RefusesDamagedOrMisplacedFiles) {
  // "photo bytes" has 11 bytes. The variants have 12, 10 and again 11 with one letter changed, so
  // the last one passes a size check and has to be caught by its contents.
  for (const std::string& bytes : {kPhoto + "x", kPhoto.substr(1), std::string("Photo bytes")}) {
    testing::write_file(root_ / "product-images/a.png", bytes);
    EXPECT_EQ(snapshot_refusal(), kDamaged) << bytes;
    EXPECT_FALSE(cached());
  }
  fs::remove(root_ / "product-images/a.png");
  // A missing file surfaces as the system error, not as a refusal text, so the type is checked
  // here.
  EXPECT_THROW(su::snapshot(raw_, state(), testing::rules()), OsError);
  EXPECT_FALSE(cached());

  // The photo as a link, even to the right bytes inside the folder.
  testing::write_file(root_ / "copy.png", kPhoto);
  fs::create_symlink(root_ / "copy.png", root_ / "product-images/a.png");
  EXPECT_EQ(snapshot_refusal(), kFilePath);

  // The photo folder as a link to a folder outside the release.
  testing::TempDir outside;
  testing::write_file(outside / "a.png", kPhoto);
  // The name must be free before a link can take it. remove_all deletes the a.png link itself, not
  // what it points to.
  fs::remove_all(root_ / "product-images");
  fs::create_directory_symlink(outside.path(), root_ / "product-images");
  EXPECT_EQ(snapshot_refusal(), kFilePath);
  EXPECT_FALSE(cached());
}

TEST_F(StoredRelease, SnapshotsFolderAsALinkIsRefused) {
  testing::TempDir elsewhere;
  // Moves the release out whole and links it back, so every file is still reachable with the right
  // bytes. The rename needs both temporary folders on one file system; across two it would throw.
  fs::rename(state() / "snapshots", elsewhere / "snapshots");
  fs::create_directory_symlink(elsewhere / "snapshots", state() / "snapshots");
  EXPECT_EQ(snapshot_refusal(), kStorePath);
  EXPECT_FALSE(cached());
}

TEST_F(StoredRelease, ThePhotosMustBeExactlyThoseTheProductsName) {
  const std::string extra = "another photo";
  Json files = files_;
  files["product-images/b.png"] = testing::entry_of(extra);
  // b.png is listed with a true entry and stored intact, so its size and digest hold. What is left
  // to refuse is that no product names it.
  store(testing::open_payload(files), {{"product-showcase.json", kCatalog},
                                       {"product-images/a.png", kPhoto},
                                       {"product-images/b.png", extra}});
  EXPECT_EQ(snapshot_refusal(), kPhotos);

  // A product naming a photo that the release does not carry.
  const std::string catalog = R"({"schema": 1, "products": [{"image": "product-images/c.png"}]})";
  // The reverse case: the catalog names c.png, and the manifest lists the catalog alone.
  store(testing::open_payload({{"product-showcase.json", testing::entry_of(catalog)}}),
        {{"product-showcase.json", catalog}});
  EXPECT_EQ(snapshot_refusal(), kPhotos);
}

TEST_F(StoredRelease, TheGateRefusalPassesThrough) {
  const std::string catalog = R"({"schema": 2, "products": []})";
  // The entry matches and there are no products, so neither the file check nor the photo
  // comparison can be what refuses. The gate's own text has to arrive unchanged.
  store(testing::open_payload({{"product-showcase.json", testing::entry_of(catalog)}}),
        {{"product-showcase.json", catalog}});
  EXPECT_EQ(snapshot_refusal(),
            "제품 목록 형식이 맞지 않습니다. 실제 목록과 개발 예시를 구분해 주세요.");
  EXPECT_FALSE(cached());
}

TEST_F(StoredRelease, ACompressedCatalogLooksForPhotosInTheCache) {
  const std::string packed = testing::gzip(R"({"schema": 1, "products": []})");
  store(testing::open_payload({{"product-showcase.json.gz", testing::entry_of(packed)}}),
        {{"product-showcase.json.gz", packed}});
  testing::GateCall gate;
  const su::ShowcaseSnapshot snapshot = su::snapshot(raw_, state(), testing::rules(&gate));
  ASSERT_TRUE(snapshot.data);
  EXPECT_TRUE(snapshot.data->products.empty());
  // The state path is resolved first, so the comparison also holds where the temporary folder is
  // reached through a link.
  EXPECT_EQ(gate.assets, fs::weakly_canonical(state()) / "photos");
  EXPECT_TRUE(gate.remote_images);

  // Stray bytes after the member inside a file whose entry matches.
  const std::string trailing = packed + "x";
  store(testing::open_payload({{"product-showcase.json.gz", testing::entry_of(trailing)}}),
        {{"product-showcase.json.gz", trailing}});
  EXPECT_EQ(snapshot_refusal(), "압축된 상품 자료의 크기 또는 형식을 확인해 주세요.");
}

// With the catalog module's own rules the unpacked text goes to the gate as
// it is parsed; the strict reader's refusals still hold.
TEST_F(StoredRelease, ACompressedCatalogThroughTheCatalogRules) {
  Json catalog = testing::real_catalog();
  const std::string packed = testing::gzip(json::dump_compact(catalog));
  store(testing::open_payload({{"product-showcase.json.gz", testing::entry_of(packed)}}),
        {{"product-showcase.json.gz", packed}});
  const su::ShowcaseSnapshot snapshot = su::snapshot(raw_, state(), su::catalog_rules());
  ASSERT_TRUE(snapshot.data);
  ASSERT_EQ(snapshot.data->products.size(), 2u);
  EXPECT_EQ(snapshot.data->products[1].id, "nadol-500");
  EXPECT_EQ(snapshot.data->products[0]._assets,
            (fs::weakly_canonical(state()) / "photos").string());

  const std::string text = json::dump_compact(catalog);
  // The first case drops the closing brace and appends a second schema field, so {"schema":1}
  // would become {"schema":1, "schema": 1}. The second wraps the object in an array. The third is
  // well-formed and is refused for what it says.
  for (const auto& [bad, refusal_text] : std::vector<std::pair<std::string, std::string>>{
           {text.substr(0, text.size() - 1) + R"(, "schema": 1})", "Duplicate JSON field"},
           {"[" + text + "]", "파일 형식이 올바르지 않습니다."},
           {R"({"schema": 1, "demo": true, "products": []})",
            "제품 목록 형식이 맞지 않습니다. 실제 목록과 개발 예시를 구분해 주세요."}}) {
    const std::string bad_packed = testing::gzip(bad);
    store(testing::open_payload({{"product-showcase.json.gz", testing::entry_of(bad_packed)}}),
          {{"product-showcase.json.gz", bad_packed}});
    // snapshot_refusal() would use the test rules, so snapshot() is called directly with the
    // catalog module's rules.
    EXPECT_EQ(refusal([&] { su::snapshot(raw_, state(), su::catalog_rules()); }), refusal_text)
        << bad;
  }
}

TEST_F(StoredRelease, AClosedReleaseNeedsNoFolder) {
  // SetUp has already made this folder. Without the removal, the check that snapshot.root does not
  // exist would start from a store holding another release.
  fs::remove_all(state() / "snapshots");
  store(testing::closed_payload(), {});
  testing::GateCall gate;
  const su::ShowcaseSnapshot snapshot = su::snapshot(raw_, state(), testing::rules(&gate));
  EXPECT_FALSE(snapshot.data);
  EXPECT_FALSE(fs::exists(snapshot.root));
  EXPECT_EQ(gate.calls, 0);
  // A value here means a verified release, not a catalog: a closed release is cached with empty
  // data.
  EXPECT_TRUE(cached());
}

TEST_F(StoredRelease, CachedAnswersNoneForABadActiveManifest) {
  fs::remove(state() / "active.json");
  EXPECT_FALSE(cached());
  // Losing its last 5 bytes leaves the signed text incomplete.
  testing::write_file(state() / "active.json", raw_.substr(0, raw_.size() - 5));
  EXPECT_FALSE(cached());
  // Over the size cap although it would verify.
  std::string padded = raw_;
  // resize sets the total length, filling up with spaces, so this is one byte over the cap however
  // long raw_ is, provided raw_ is shorter than the cap.
  padded.resize(su::MAX_MANIFEST + 1, ' ');
  testing::write_file(state() / "active.json", padded);
  EXPECT_FALSE(cached());
  padded.resize(su::MAX_MANIFEST);
  testing::write_file(state() / "active.json", padded);
  EXPECT_FALSE(cached());  // a different digest names another snapshot folder
  Json other = testing::open_payload(files_);
  other["purpose"] = "dictionary-data";
  testing::write_file(state() / "active.json", testing::sign_release(other));
  EXPECT_FALSE(cached());
  // The snapshot folder was never touched, so restoring the manifest is enough; the failed lookups
  // left nothing behind that blocks it.
  testing::write_file(state() / "active.json", raw_);
  EXPECT_TRUE(cached());
}

}  // namespace
}  // namespace velmora
