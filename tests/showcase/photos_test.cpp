/*
 * Tests the photo cache from the name check through the path and the verified read to the
 * download. Rows carry the digest and size of kPhoto, so a test damages either the stored file or
 * the served body and expects the mismatch to be noticed. The service records its requests, which
 * lets a test tell a cache hit from a download. Refusals are compared by their exact message, so
 * the constants below have to match the texts of the code under test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "showcase/desktop_showcase_images.h"
#include "tests/showcase/photo_fixture.h"
#include "tests/support/refusal.h"
#include "tests/support/sandbox.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
namespace dsi = desktop_showcase_images;
using testing::photo_row;
using testing::refusal;

const char* const kBadName = "사진 번호를 확인해 주세요.";
const char* const kUnsafe = "상품 사진 저장 경로를 확인해 주세요.";
const char* const kDamaged = "쇼핑몰 자료가 손상되어 이전 자료를 유지합니다.";
const std::string kPhoto = "photo bytes of a product";

// A stand-in for the service: serves kPhoto (or what it is told) and counts requests.
struct Service {
  // The lambda captures this, so the service must outlive the returned fetch. It reads body at
  // call time, which lets a test change the answer later, and it records the maximum without
  // enforcing it, so a body that is too long still reaches the checks in fetch_photo.
  dsi::PhotoFetch fetch() {
    return [this](const std::string& path, std::size_t maximum) {
      requests.push_back(path);
      maxima.push_back(maximum);
      return body;
    };
  }
  std::string body = kPhoto;
  std::vector<std::string> requests;
  std::vector<std::size_t> maxima;
};

class PhotoCache : public ::testing::Test {
 protected:
  // The fixture doesn't create this folder; tests rely on its absence to see whether a call
  // creates it.
  fs::path assets() const { return dir_.path() / "photos"; }
  // Spells out the expected layout independently of photo_path, so that comparing the two means
  // something. The row must have an image entry.
  fs::path cached(const ShowcaseProduct& row) const {
    return assets() / "product-images" / (row._image_entry->sha256 + ".jpg");
  }
  // Writes past the cache's own checks, so a test can plant a damaged copy under a valid name.
  void store(const ShowcaseProduct& row, const std::string& bytes) {
    fs::create_directories(cached(row).parent_path());
    testing::write_file(cached(row), bytes);
  }

  testing::TempDir dir_;
  Service service_;
};

TEST_F(PhotoCache, PhotoNamesAreSixtyFourLowerCaseHexDigits) {
  const std::string good(64, 'a');
  EXPECT_TRUE(dsi::is_photo_name(good + ".jpg"));
  EXPECT_TRUE(dsi::is_photo_name("0123456789abcdef" + std::string(48, 'f') + ".jpg"));
  // The names come close to a valid one: a digit too few or too many, an upper-case or non-hex
  // digit, a wrong or missing extension, a temporary file's suffix, and an extension without
  // digits.
  for (const std::string& name :
       {std::string(63, 'a') + ".jpg", std::string(65, 'a') + ".jpg", "A" + good.substr(1) + ".jpg",
        "g" + good.substr(1) + ".jpg", good + ".JPG", good + ".png", good + ".jpg.x1y2.tmp", good,
        std::string(".jpg")})
    EXPECT_FALSE(dsi::is_photo_name(name)) << name;
}

TEST_F(PhotoCache, PathRefusesBadDigestsAndMissingMembers) {
  const ShowcaseProduct row = photo_row(assets(), kPhoto);
  EXPECT_EQ(dsi::photo_path(row), cached(row));
  EXPECT_FALSE(fs::exists(assets())) << "computing the path creates nothing";

  std::string upper = row._image_entry->sha256;
  // Replacing the first digit makes the digest invalid whatever it was before. Without that digit
  // the rest is lower case again but one short, 63 instead of 64.
  upper[0] = 'A';
  // The digest with "../" has 3 + 61 = 64 characters, so a check of the length alone would accept
  // it and the path would climb out of the photo folder.
  for (const std::string& digest : {upper, upper.substr(1), std::string(63, '0') + "g",
                                    std::string("../") + std::string(61, 'a'), std::string()})
    EXPECT_EQ(refusal([&] { dsi::photo_path(photo_row(assets(), digest, 10)); }), kBadName)
        << digest;

  ShowcaseProduct no_entry = row, no_assets = row;
  no_entry._image_entry.reset();
  no_assets._assets.reset();
  EXPECT_THROW(dsi::photo_path(no_entry), KeyError);
  EXPECT_THROW(dsi::photo_path(no_assets), KeyError);
  // The missing member has to be noticed before the transport is called, hence no request
  // afterwards.
  EXPECT_THROW(dsi::fetch_photo(no_assets, service_.fetch()), KeyError);
  EXPECT_TRUE(service_.requests.empty());
}

TEST_F(PhotoCache, LinksOnTheWayAreRefusedBeforeAnyDownload) {
  const fs::path elsewhere = dir_.path() / "elsewhere";
  fs::create_directories(elsewhere / "product-images");
  const ShowcaseProduct row = photo_row(assets(), kPhoto);

  struct Case {
    const char* what;
    std::function<void()> make;
  };
  const std::vector<Case> cases = {
      {"asset folder", [&] { fs::create_directory_symlink(elsewhere, assets()); }},
      {"photo folder",
       [&] {
         fs::create_directories(assets());
         fs::create_directory_symlink(elsewhere / "product-images", assets() / "product-images");
       }},
      {"photo file",
       [&] {
         fs::create_directories(assets() / "product-images");
         // The target holds the correct bytes, so the refusal can come only from the link and not
         // from a digest mismatch.
         testing::write_file(elsewhere / "target", kPhoto);
         fs::create_symlink(elsewhere / "target", cached(row));
       }},
  };
  for (const Case& c : cases) {
    // remove_all deletes a link itself and not what it points to, so the folders under elsewhere
    // survive for the next case; the target file has to be removed separately.
    fs::remove_all(assets());
    fs::remove_all(elsewhere / "target");
    c.make();
    EXPECT_EQ(refusal([&] { dsi::photo_path(row); }), kUnsafe) << c.what;
    EXPECT_EQ(refusal([&] { dsi::fetch_photo(row, service_.fetch()); }), kUnsafe) << c.what;
  }
  EXPECT_TRUE(service_.requests.empty());
  // Had the download followed a linked folder, the photo would have landed here.
  EXPECT_FALSE(fs::exists(elsewhere / "product-images" / cached(row).filename()));
}

TEST_F(PhotoCache, ReadChecksLengthAndDigest) {
  const ShowcaseProduct row = photo_row(assets(), kPhoto);
  // Caught by hand because the test inspects the error: a missing file must be recognisable as not
  // found, unlike a damaged one.
  try {
    dsi::read_photo(row);
    ADD_FAILURE() << "a missing photo was read";
  } catch (const OsError& error) {
    EXPECT_TRUE(error.not_found());
  }
  store(row, kPhoto);
  EXPECT_EQ(dsi::read_photo(row), cached(row));
  // kPhoto has 24 bytes. The copies have 25, 23 and again 24, and the last, with one byte changed,
  // can be told apart only by its digest.
  for (const std::string& damaged : {kPhoto + "x", kPhoto.substr(1), "X" + kPhoto.substr(1)}) {
    store(row, damaged);
    EXPECT_EQ(refusal([&] { dsi::read_photo(row); }), kDamaged) << damaged;
  }
}

TEST_F(PhotoCache, AnIntactCopyCostsNoRequest) {
  const ShowcaseProduct row = photo_row(assets(), kPhoto);
  store(row, kPhoto);
  EXPECT_EQ(dsi::fetch_photo(row, service_.fetch()), cached(row));
  EXPECT_TRUE(service_.requests.empty());
}

TEST_F(PhotoCache, AMissingOrDamagedCopyIsDownloadedAndReplacedWhole) {
  const ShowcaseProduct row = photo_row(assets(), kPhoto);
  const std::string file = "files/" + row._image_entry->sha256;

  EXPECT_EQ(dsi::fetch_photo(row, service_.fetch()), cached(row));
  EXPECT_EQ(testing::read_file(cached(row)), kPhoto) << "the missing folder was made";
  EXPECT_EQ(service_.requests, std::vector<std::string>{file});
  // The size from the entry, 24 here, is passed to the transport as the limit for the download.
  EXPECT_EQ(service_.maxima, std::vector<std::size_t>{kPhoto.size()});

  for (const std::string& damaged : {kPhoto + "x", "X" + kPhoto.substr(1)}) {
    store(row, damaged);
    // Cleared in each round so that the count below covers this download alone.
    service_.requests.clear();
    EXPECT_EQ(dsi::fetch_photo(row, service_.fetch()), cached(row));
    EXPECT_EQ(testing::read_file(cached(row)), kPhoto);
    EXPECT_EQ(service_.requests.size(), 1u) << damaged;
  }
  // Only the photo: no temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(cached(row).parent_path()), {}), 1);
}

TEST_F(PhotoCache, WrongBytesOrNoTransportWriteNothing) {
  const ShowcaseProduct row = photo_row(assets(), kPhoto);
  for (const std::string& body : {kPhoto + "!", kPhoto.substr(1), "Y" + kPhoto.substr(1)}) {
    service_.body = body;
    EXPECT_EQ(refusal([&] { dsi::fetch_photo(row, service_.fetch()); }), kDamaged) << body;
    EXPECT_FALSE(fs::exists(cached(row)));
  }
  // With no cached copy and no transport there is nothing to fall back on; an intact copy would
  // need no transport.
  EXPECT_THROW(dsi::fetch_photo(row), RuntimeError);
  EXPECT_FALSE(fs::exists(cached(row)));

  // A transport's own failure passes through, the old copy untouched.
  store(row, "old");
  // The return type has to be written out: a body that only throws would deduce void, which
  // doesn't fit a fetch returning a string.
  const dsi::PhotoFetch failing = [](const std::string&, std::size_t) -> std::string {
    throw HttpError("HTTP Error 503: Service Unavailable", 503);
  };
  EXPECT_THROW(dsi::fetch_photo(row, failing), HttpError);
  // "old" doesn't match the entry, so fetch_photo had to try the download, yet it may not delete
  // the copy before a replacement has arrived.
  EXPECT_EQ(testing::read_file(cached(row)), "old");
}

}  // namespace
}  // namespace velmora
