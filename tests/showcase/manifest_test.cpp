/*
 * Checks that a signed release description for the shop is accepted or refused with the right
 * sentence, and that downloaded bytes match their entry. Most cases build a good payload, put one
 * fault in it, sign it and hand the text to su::manifest; an empty sentence means it was accepted.
 * Signing comes after the change, so that the payload rule answers and not the signature check.
 * The envelope tests do the opposite and alter text that is already signed. The last test calls
 * su::checked_bytes alone, without a manifest.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/errors.h"
#include "foundation/secure_crypto.h"
#include "foundation/secure_store.h"
#include "showcase/showcase_updates.h"
#include "tests/showcase/release_fixture.h"
#include "tests/support/refusal.h"
#include "tests/support/signing_fixture.h"

namespace velmora {
namespace {

namespace su = showcase_updates;
using testing::refusal;

const char* const kTooLarge = "쇼핑몰 배포 정보가 너무 큽니다.";
const char* const kLayout = "쇼핑몰 배포 정보 형식을 확인해 주세요.";
// One sentence for two members: a sequence out of range or of the wrong type, and an available
// that is not a boolean.
const char* const kSequence = "쇼핑몰 배포 번호와 공개 상태를 확인해 주세요.";
const char* const kCount = "쇼핑몰 자료 수를 확인해 주세요.";
// Covers an open release with no catalog or with both catalogs, and a closed release that still
// lists a file.
const char* const kMismatch = "공개 상태와 상품 자료가 일치하지 않습니다.";
const char* const kCompressedAlone =
    "대용량 목록은 서명된 목록과 필요한 상품 사진을 따로 받습니다.";
const char* const kName = "허용되지 않은 쇼핑몰 파일입니다.";
const char* const kEntry = "쇼핑몰 파일 검증 정보를 확인해 주세요.";
const char* const kSize = "쇼핑몰 파일 크기를 확인해 주세요.";
const char* const kTotal = "쇼핑몰 자료 용량이 너무 큽니다.";
// Shared by a wrong length, a wrong digest and an entry that cannot be used, so the tests of
// checked_bytes cannot tell from the sentence which check refused.
const char* const kDamaged = "쇼핑몰 자료가 손상되어 이전 자료를 유지합니다.";
const char* const kDateForm = "확인 날짜를 YYYY-MM-DD로 적어 주세요.";
const char* const kDateDay = "제품 목록의 날짜를 확인해 주세요.";
const char* const kSignature = "발행자 서명이 일치하지 않습니다.";
const char* const kPurpose = "다른 용도의 서명 파일입니다.";
const char* const kEnvelope = "서명 파일 형식이 올바르지 않습니다.";

// The digest only has the right shape: 64 lower-case hex digits. The manifest is checked without
// the files themselves, so a size of many megabytes can be declared with no data behind it.
Json entry(std::int64_t size) {
  return {{"sha256", std::string(64, 'a')}, {"size", size}};
}

std::string image(int n) {
  return "product-images/p" + std::to_string(n) + ".jpg";
}

// An open plain release with the catalog and n images of the given size.
Json with_images(int n, std::int64_t size = 10) {
  // The catalog counts as a file too, so n images give n + 1 entries.
  Json files = {{"product-showcase.json", entry(10)}};
  for (int i = 0; i < n; ++i)
    files[image(i)] = entry(size);
  return testing::open_payload(files);
}

// Signs whatever it is given, so even a broken payload arrives with a valid signature and is
// judged by the payload rules.
std::string check(const Json& payload) {
  return refusal([&] { su::manifest(testing::sign_release(payload), testing::rules()); });
}

TEST(ShowcaseManifest, PayloadRulesInOrder) {
  struct Case {
    const char* name;
    // Edits a payload made fresh for its case, so each case holds only its own change.
    std::function<void(Json&)> change;
    std::string message;  // empty: accepted
  };
  // The limit of 80 counts the name between the folder and the extension, not the whole path.
  const std::string name80 = "product-images/" + std::string(80, 'a') + ".png";
  const std::string name81 = "product-images/" + std::string(81, 'a') + ".png";
  // A sequence runs from 1 to 2147483647, which is 2^31 - 1, and must be written as a JSON
  // integer. That is why 5.0 is refused, although reading it as an integer would give 5; the sizes
  // below follow the same rule.
  const Case cases[] = {
      {"good", [](Json&) {}, ""},
      {"eighth member", [](Json& p) { p["extra"] = 1; }, kLayout},
      {"no updated", [](Json& p) { p.erase("updated"); }, kLayout},
      {"sequence 0", [](Json& p) { p["sequence"] = 0; }, kSequence},
      {"sequence 2^31", [](Json& p) { p["sequence"] = 2147483648LL; }, kSequence},
      {"sequence true", [](Json& p) { p["sequence"] = true; }, kSequence},
      {"sequence text", [](Json& p) { p["sequence"] = "5"; }, kSequence},
      {"sequence 5.0", [](Json& p) { p["sequence"] = 5.0; }, kSequence},
      {"sequence max", [](Json& p) { p["sequence"] = 2147483647; }, ""},
      {"available text", [](Json& p) { p["available"] = "true"; }, kSequence},
      {"date form", [](Json& p) { p["updated"] = "2026/12/01"; }, kDateForm},
      {"date day", [](Json& p) { p["updated"] = "2023-02-29"; }, kDateDay},
      {"files list", [](Json& p) { p["files"] = Json::array(); }, kCount},
      {"both catalogs", [](Json& p) { p["files"]["product-showcase.json.gz"] = entry(10); },
       kMismatch},
      {"no catalog",
       [](Json& p) {
         // Replaces the whole object, which drops the catalog. The image entry is valid in itself,
         // so only the missing catalog can cause the refusal.
         p["files"] = {{"product-images/a.png", entry(1)}};
       },
       kMismatch},
      {"closed with a file", [](Json& p) { p["available"] = false; }, kMismatch},
      {"closed and empty",
       [](Json& p) {
         p["available"] = false;
         // An empty object, not an empty array: the "files list" case shows that an array is
         // refused by the count rule.
         p["files"] = Json::object();
       },
       ""},
      {"compressed and an image",
       [](Json& p) {
         // Both entries are valid in themselves; the compressed catalog is refused because it must
         // be the only file in the release.
         p["files"] = {{"product-showcase.json.gz", entry(10)}, {"product-images/a.jpg", entry(1)}};
       },
       kCompressedAlone},
      {"compressed alone",
       [](Json& p) {
         p["files"] = {{"product-showcase.json.gz", entry(10)}};
       },
       ""},
      {"capital", [](Json& p) { p["files"]["product-images/Photo.png"] = entry(1); }, kName},
      {"leading hyphen", [](Json& p) { p["files"]["product-images/-a.png"] = entry(1); }, kName},
      {"gif", [](Json& p) { p["files"]["product-images/a.gif"] = entry(1); }, kName},
      {"other folder", [](Json& p) { p["files"]["images/a.png"] = entry(1); }, kName},
      {"upper extension", [](Json& p) { p["files"]["product-images/a.PNG"] = entry(1); }, kName},
      {"two dots", [](Json& p) { p["files"]["product-images/a.b.png"] = entry(1); }, kName},
      {"base 81", [&](Json& p) { p["files"][name81] = entry(1); }, kName},
      {"base 80", [&](Json& p) { p["files"][name80] = entry(1); }, ""},
      {"webp and jpeg",
       [](Json& p) {
         // A hyphen is barred only at the start of a name, so "a-" passes, and so does a name that
         // starts with a digit.
         p["files"]["product-images/a-.webp"] = entry(1);
         p["files"]["product-images/9.jpeg"] = entry(1);
       },
       ""},
      {"upper-case digest",
       [](Json& p) { p["files"]["product-showcase.json"]["sha256"] = std::string(64, 'A'); },
       kEntry},
      {"digest 63",
       [](Json& p) { p["files"]["product-showcase.json"]["sha256"] = std::string(63, 'a'); },
       kEntry},
      {"third member", [](Json& p) { p["files"]["product-showcase.json"]["name"] = "x"; }, kEntry},
      {"entry a list", [](Json& p) { p["files"]["product-showcase.json"] = Json::array(); },
       kEntry},
      {"size 0", [](Json& p) { p["files"]["product-showcase.json"]["size"] = 0; }, kSize},
      {"size true", [](Json& p) { p["files"]["product-showcase.json"]["size"] = true; }, kSize},
      {"size 10.0", [](Json& p) { p["files"]["product-showcase.json"]["size"] = 10.0; }, kSize},
      {"plain at limit", [](Json& p) { p["files"]["product-showcase.json"]["size"] = 1000000; },
       ""},
      {"plain over", [](Json& p) { p["files"]["product-showcase.json"]["size"] = 1000001; }, kSize},
      {"compressed at limit",
       [](Json& p) {
         // Each kind of file has its own limit: 1,000,000 for the plain catalog, 16,000,000 for
         // the compressed one and 4,000,000 for an image. The limit itself passes and one byte
         // more does not.
         p["files"] = {{"product-showcase.json.gz", entry(16000000)}};
       },
       ""},
      {"compressed over",
       [](Json& p) {
         p["files"] = {{"product-showcase.json.gz", entry(16000001)}};
       },
       kSize},
      {"image at limit", [](Json& p) { p["files"]["product-images/a.png"] = entry(4000000); }, ""},
      {"image over", [](Json& p) { p["files"]["product-images/a.png"] = entry(4000001); }, kSize},
      // The first faulty entry decides, in the object's order.
      {"name before entry",
       [](Json& p) {
         p["files"]["product-showcase.json"]["size"] = 0;
         // This entry is added after the catalog, so the catalog's size 0 is met first. In
         // alphabetical order "images/a.png" would lead and the answer would be kName, so the case
         // depends on members keeping the order in which they were added.
         p["files"]["images/a.png"] = entry(1);
       },
       kSize},
  };
  for (const Case& c : cases) {
    Json payload = testing::open_payload({{"product-showcase.json", entry(10)}});
    c.change(payload);
    EXPECT_EQ(check(payload), c.message) << c.name;
  }
}

TEST(ShowcaseManifest, FileCountAndTotalAtTheirEdges) {
  // 500 images and the catalog make 501 files, which is the most allowed; 501 images make 502.
  EXPECT_EQ(check(with_images(500)), "");
  EXPECT_EQ(check(with_images(501)), kCount);

  // 1,000,000 + 15 × 4,000,000 + 3,000,000 = 64,000,000.
  Json payload = with_images(15, 4000000);
  // Every size here stays within the limit for its own kind, so only the sum can be refused.
  payload["files"]["product-showcase.json"]["size"] = 1000000;
  payload["files"]["product-images/last.png"] = entry(3000000);
  EXPECT_EQ(check(payload), "");
  // The total is now 64,000,001, while the image is still well below its own 4,000,000.
  payload["files"]["product-images/last.png"]["size"] = 3000001;
  EXPECT_EQ(check(payload), kTotal);
}

TEST(ShowcaseManifest, ReturnsThePayloadUnchanged) {
  const Json payload = with_images(2);
  EXPECT_EQ(su::manifest(testing::sign_release(payload), testing::rules()), payload);
}

TEST(ShowcaseManifest, SizeCapComesBeforeTheSignature) {
  // Spaces after the envelope keep it valid JSON and valid signature.
  std::string raw = testing::sign_release(with_images(1));
  // Fills the text up to exactly the cap. The envelope has to be shorter than that, because resize
  // would otherwise cut it.
  raw.resize(su::MAX_MANIFEST, ' ');
  EXPECT_EQ(refusal([&] { su::manifest(raw, testing::rules()); }), "");
  raw.push_back(' ');
  EXPECT_EQ(refusal([&] { su::manifest(raw, testing::rules()); }), kTooLarge);
  // Garbage of the same length is refused for its size, not its form.
  EXPECT_EQ(refusal([&] { su::manifest(std::string(raw.size(), 'x'), testing::rules()); }),
            kTooLarge);
}

TEST(ShowcaseManifest, EnvelopeRefusalsPassThrough) {
  const Json payload = with_images(1);
  const std::string bytes = testing::payload_bytes(payload);

  std::string raw = testing::sign_release(payload);
  Json envelope = Json::parse(raw);
  std::string signature = secure_crypto::decode(envelope["signature"].get<std::string>());
  // Flips one bit and encodes again, so the signature keeps its length and stays decodable, and
  // only the signature check can refuse it.
  signature[10] = static_cast<char>(signature[10] ^ 1);
  envelope["signature"] = secure_crypto::encode(signature);
  EXPECT_EQ(refusal([&] { su::manifest(json::dump_compact(envelope), testing::rules()); }),
            kSignature);

  // The payload changed after signing.
  Json changed = payload;
  changed["sequence"] = 8;
  // Starts again from the intact envelope, so that the damaged signature above is not what refuses
  // this case.
  envelope = Json::parse(raw);
  envelope["payload"] = secure_crypto::encode(testing::payload_bytes(changed));
  EXPECT_EQ(refusal([&] { su::manifest(json::dump_compact(envelope), testing::rules()); }),
            kSignature);

  // The same payload bytes, this time signed with the key from testing::test_key(), which the
  // rules do not accept.
  const std::string foreign = testing::test_key().envelope(bytes);
  EXPECT_EQ(refusal([&] { su::manifest(foreign, testing::rules()); }), kSignature);

  for (const char* member : {"purpose", "product"}) {
    Json other = payload;
    // The changed payload is signed afresh, so the signature holds and the wrong purpose or
    // product is what gets refused.
    other[member] = "dictionary-data";
    EXPECT_EQ(refusal([&] { su::manifest(testing::sign_release(other), testing::rules()); }),
              kPurpose)
        << member;
  }
  // There is a payload but no signature member, so the envelope is refused for its form.
  EXPECT_EQ(refusal([&] { su::manifest(R"({"payload":"e30="})", testing::rules()); }), kEnvelope);
}

TEST(ShowcaseCheckedBytes, LengthThenDigest) {
  const std::string bytes = "{\"schema\": 1}";
  const Json item = testing::entry_of(bytes);
  EXPECT_EQ(su::checked_bytes(bytes, item), bytes);

  std::string changed = bytes;
  // The length stays at 13, so only the digest can notice the change. The next two cases have 14
  // and 12 bytes.
  changed[3] = 'X';
  EXPECT_EQ(refusal([&] { su::checked_bytes(changed, item); }), kDamaged);
  EXPECT_EQ(refusal([&] { su::checked_bytes(bytes + " ", item); }), kDamaged);
  EXPECT_EQ(refusal([&] { su::checked_bytes(bytes.substr(1), item); }), kDamaged);
  // A right length with a digest of other bytes.
  Json wrong = item;
  wrong["sha256"] = secure_store::sha256_hex("other");
  EXPECT_EQ(refusal([&] { su::checked_bytes(bytes, wrong); }), kDamaged);
  // An entry that cannot describe the bytes does not pass them.
  for (const char* text : {R"({"sha256":"x"})", R"({"size":13})", R"({"size":-1,"sha256":""})",
                           R"({"size":true,"sha256":""})", "[]"})
    EXPECT_EQ(refusal([&] { su::checked_bytes(bytes, Json::parse(text)); }), kDamaged) << text;
}

}  // namespace
}  // namespace velmora
