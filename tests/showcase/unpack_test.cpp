#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "foundation/errors.h"
#include "showcase/showcase_updates.h"
#include "tests/showcase/release_fixture.h"
#include "tests/support/refusal.h"

namespace velmora {
namespace {

namespace su = showcase_updates;
using testing::gzip;
using testing::refusal;

const char* const kUnreadable = "압축된 상품 자료를 읽지 못했습니다.";
const char* const kShape = "압축된 상품 자료의 크기 또는 형식을 확인해 주세요.";

const std::string kCatalog = R"({"schema": 1, "products": []})";

TEST(ShowcaseUnpack, OneGzipMemberGivesTheCatalogObject) {
  const Json catalog = su::unpack_catalog(gzip(kCatalog));
  EXPECT_EQ(catalog, Json::parse(kCatalog));
}

TEST(ShowcaseUnpack, RefusesEverythingButOneWholeMember) {
  const std::string good = gzip(kCatalog);
  std::string bad_crc = good;
  bad_crc[bad_crc.size() - 8] = static_cast<char>(bad_crc[bad_crc.size() - 8] ^ 1);
  std::string bad_length = good;
  bad_length[bad_length.size() - 1] = static_cast<char>(bad_length[bad_length.size() - 1] ^ 1);
  // The same deflate data in a zlib wrapper: header 78 DA, no gzip header.
  std::string zlib_wrapped = "\x78\xda";
  zlib_wrapped += good.substr(10, good.size() - 18);

  const struct {
    const char* name;
    std::string raw;
    const char* message;
  } cases[] = {
      {"two members", good + gzip(kCatalog), kShape},
      {"trailing byte", good + "x", kShape},
      {"trailing zeros", good + std::string(8, '\0'), kShape},
      {"truncated", good.substr(0, good.size() - 3), kShape},
      {"header only", good.substr(0, 10), kShape},
      {"empty", "", kShape},
      {"bad crc", bad_crc, kUnreadable},
      {"bad length", bad_length, kUnreadable},
      {"zlib wrapper", zlib_wrapped, kUnreadable},
      {"plain text", kCatalog, kUnreadable},
  };
  for (const auto& c : cases)
    EXPECT_EQ(refusal([&] { su::unpack_catalog(c.raw); }), c.message) << c.name;
}

TEST(ShowcaseUnpack, OutputIsCappedWhileInflating) {
  const std::string exact(1000, 'a');
  EXPECT_EQ(su::inflate_gzip(gzip(exact), 1000), exact);
  EXPECT_EQ(refusal([&] { su::inflate_gzip(gzip(exact + "a"), 1000); }), kShape);
  // A cap reached exactly at a growth step still tells "fits" from "too long".
  const std::string step(1 << 20, 'b');
  EXPECT_EQ(su::inflate_gzip(gzip(step), step.size()).size(), step.size());
  EXPECT_EQ(refusal([&] { su::inflate_gzip(gzip(step), step.size() - 1); }), kShape);
}

TEST(ShowcaseUnpack, AnHonestTrailerCostsOneBufferAndNoCopy) {
  // The output lands in the buffer reserved from the trailer's claim: a copy
  // into a larger one would leave a capacity of twice the size or more.
  const struct {
    std::size_t size;
    std::size_t maximum;
  } cases[] = {
      {1000, su::MAX_UNPACKED},           // below the first step
      {1 << 20, su::MAX_UNPACKED},        // exactly one step
      {3000001, su::MAX_UNPACKED},        // between two doublings
      {3000001, 3000001},                 // exactly at the cap
      {(1 << 22) + 7, su::MAX_UNPACKED},  // just past a doubling
  };
  for (const auto& c : cases) {
    const std::string out = su::inflate_gzip(testing::gzip_repeated('c', c.size), c.maximum);
    EXPECT_EQ(out.size(), c.size);
    EXPECT_LE(out.capacity(), std::max<std::size_t>(c.size + 1, 1 << 20)) << c.size;
  }
}

TEST(ShowcaseUnpack, ABombStopsAtTheRealCap) {
  // About 190 KB that would inflate to 200,000,000 bytes; the trailer's
  // claimed size is honest, so the first allocation is capped too.
  const std::string bomb = testing::gzip_repeated(' ', su::MAX_UNPACKED + 8000000);
  ASSERT_LT(bomb.size(), 250000u);
  EXPECT_EQ(refusal([&] { su::unpack_catalog(bomb); }), kShape);
}

TEST(ShowcaseUnpack, ContentMustBeAStrictJsonObject) {
  EXPECT_EQ(refusal([&] { su::unpack_catalog(gzip("[1, 2]")); }), "파일 형식이 올바르지 않습니다.");
  EXPECT_EQ(refusal([&] { su::unpack_catalog(gzip(R"({"a": 1, "a": 2})")); }),
            "Duplicate JSON field");
  EXPECT_THROW(su::unpack_catalog(gzip("{")), ValueError);
}

}  // namespace
}  // namespace velmora
