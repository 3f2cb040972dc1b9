// The signed update manifest: each refusal with its sentence, in the order the
// tests run, and the version order.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/secure_crypto.h"
#include "tests/support/refusal.h"
#include "tests/support/signing_fixture.h"
#include "tests/updates/update_fixture.h"
#include "updates/update_service.h"

namespace velmora::update_service {
namespace {

using testing::refusal;
using testing::signed_update;
using testing::update_payload;

const std::string kInstaller(600000, 'i');

// Nothing is signed or checked here, so a test can join a payload to a signature that does not
// belong to it.
std::string envelope(const std::string& payload, const std::string& signature) {
  Json doc = Json::object();
  doc["payload"] = secure_crypto::encode(payload);
  doc["signature"] = secure_crypto::encode(signature);
  return json::dump_compact(doc);
}

// The change is made before signing, so the signature is good and a refusal must come from the
// checks on the members.
std::string with(std::function<void(Json&)> change) {
  Json payload = update_payload("1.0.7", kInstaller);
  change(payload);
  return signed_update(payload);
}

TEST(UpdateManifest, ValidManifestIsReturnedWithItsExtraMembers) {
  Json payload = update_payload("1.0.7", kInstaller);
  // One extra member lies inside the signed payload and must come back to the caller. The other,
  // comment, lies outside the signature and must do no harm.
  payload["channel"] = "stable";
  Json doc = json::parse(signed_update(payload));
  doc["comment"] = "ignored";
  auto item = parse_manifest(json::dump_compact(doc), "1.0.6");
  ASSERT_TRUE(item);
  EXPECT_EQ((*item)["channel"], "stable");
  // The same version, or an older one, is no error: nothing newer.
  EXPECT_FALSE(parse_manifest(signed_update(payload), "1.0.7"));
  // Compared as text, 1.0.10 would sort before 1.0.7 and the manifest would count as newer. The
  // parts are compared as numbers, so 10 is above 7 and there is no update.
  EXPECT_FALSE(parse_manifest(signed_update(payload), "1.0.10"));
  EXPECT_TRUE(parse_manifest(signed_update(payload), "0.0.0"));
}

TEST(UpdateManifest, ThreatsAreRefusedWithTheirSentence) {
  const std::string payload = testing::payload_bytes(update_payload("1.0.7", kInstaller));
  const std::string good_signature = testing::build_key().sign(payload);
  std::string changed = payload;
  // The first 1.0.7 in the payload becomes 2.0.7. The length and the JSON stay valid, so only the
  // signature can show the change.
  changed[changed.find("1.0.7")] = '2';
  // Bytes that are no text in their encoding, in the document or in the signed payload.
  std::string broken_utf8 = envelope(payload, good_signature);
  // Position 1 is just after the opening brace, so the document gains one member before the
  // others. C3 opens a two-byte sequence, but 28 cannot continue it. Payload and signature are
  // untouched, so the refusal is about the encoding alone.
  broken_utf8.insert(1, "\"note\": \"\xC3\x28\", ");
  // FF FE marks little-endian UTF-16; between the braces stands D800, half of a surrogate pair.
  // The length 8 is given because the text holds zero bytes, at which a plain C string would end.
  const std::string lone_surrogate("\xFF\xFE{\x00\x00\xD8}\x00", 8);
  // Puts the byte FF before the closing brace. The case signs these very bytes, so the signature
  // holds and the decoding of the payload has to refuse them.
  const std::string broken_payload = payload.substr(0, payload.size() - 1) + "\xFF}";
  struct Case {
    const char* name;
    std::string raw;
    const char* message;
  } cases[] = {
      {"signature by another key", envelope(payload, testing::test_key().sign(payload)),
       "업데이트 서명이 일치하지 않아 설치를 중단했습니다."},
      {"signature of 383 bytes", envelope(payload, good_signature.substr(1)),
       "업데이트 서명이 올바르지 않습니다."},
      {"signature of 385 bytes", envelope(payload, good_signature + "x"),
       "업데이트 서명이 올바르지 않습니다."},
      {"payload changed by one byte", envelope(changed, good_signature),
       "업데이트 서명이 일치하지 않아 설치를 중단했습니다."},
      {"wrong product", with([](Json& p) { p["product"] = "velmora-physician"; }),
       "허용되지 않은 업데이트입니다."},
      {"wrong purpose", with([](Json& p) { p["purpose"] = "dictionary-data"; }),
       "허용되지 않은 업데이트입니다."},
      {"format 2", with([](Json& p) { p["format"] = 2; }), "허용되지 않은 업데이트입니다."},
      {"format true", with([](Json& p) { p["format"] = true; }), "허용되지 않은 업데이트입니다."},
      {"url differs in case", with([](Json& p) {
         // Only the first five letters change. The address means the same to a client, but the
         // manifest's url must match the expected text exactly.
         p["url"] = update_service::release_url("1.0.7").replace(0, 5, "HTTPS");
       }),
       "허용되지 않은 업데이트입니다."},
      {"wrong product before bad sha256", with([](Json& p) {
         // Two faults in one payload: the sentence for the product must win, which fixes the order
         // of the checks.
         p["product"] = "x";
         p["sha256"] = "zz";
       }),
       "허용되지 않은 업데이트입니다."},
      {"upper-case sha256", with([](Json& p) {
         // The digest has the same value in capitals and is still refused; only the lower-case
         // form is accepted.
         std::string h = p["sha256"];
         for (char& c : h)
           c = static_cast<char>(std::toupper(c));
         p["sha256"] = h;
       }),
       "설치파일 정보를 확인할 수 없습니다."},
      {"sha256 absent", with([](Json& p) { p.erase("sha256"); }),
       "설치파일 정보를 확인할 수 없습니다."},
      {"wrong filename", with([](Json& p) { p["filename"] = "Velmora-Setup-1.0.7.exe"; }),
       "설치파일 정보를 확인할 수 없습니다."},
      {"size 0", with([](Json& p) { p["size"] = 0; }), "설치파일 크기가 올바르지 않습니다."},
      {"size above 1 GiB", with([](Json& p) { p["size"] = 1073741825; }),
       "설치파일 크기가 올바르지 않습니다."},
      {"size 1.0", with([](Json& p) { p["size"] = 1.0; }), "설치파일 크기가 올바르지 않습니다."},
      {"size true", with([](Json& p) { p["size"] = true; }), "설치파일 크기가 올바르지 않습니다."},
      {"size as text", with([](Json& p) { p["size"] = "10"; }),
       "설치파일 크기가 올바르지 않습니다."},
      {"unpacked above 8 GiB", with([](Json& p) { p["unpacked_size"] = 8589934593; }),
       "설치파일 크기가 올바르지 않습니다."},
      {"notes null", with([](Json& p) { p["notes"] = nullptr; }), "변경 안내가 올바르지 않습니다."},
      {"notes 3001 characters", with([](Json& p) {
         // The letter takes three bytes in UTF-8, so this is 3001 characters in 9003 bytes. The
         // limit counts characters: 3000 of them, or 9000 bytes, pass in BoundsThatPass.
         std::string notes;
         for (int i = 0; i < 3001; ++i)
           notes += "가";
         p["notes"] = notes;
       }),
       "변경 안내가 올바르지 않습니다."},
      {"version as a number", with([](Json& p) { p["version"] = 107; }),
       "버전 정보를 확인할 수 없습니다."},
      {"document is an array", "[1]", "업데이트 정보 형식이 잘못되었습니다."},
      {"document not valid UTF-8", broken_utf8, "업데이트 정보 형식이 잘못되었습니다."},
      {"UTF-16 document with a lone surrogate", lone_surrogate,
       "업데이트 정보 형식이 잘못되었습니다."},
      {"signed payload not valid UTF-8",
       envelope(broken_payload, testing::build_key().sign(broken_payload)),
       "업데이트 정보 형식이 잘못되었습니다."},
      {"no signature", "{\"payload\": \"" + secure_crypto::encode(payload) + "\"}",
       "업데이트 정보 형식이 잘못되었습니다."},
      {"signature a number",
       "{\"payload\": \"" + secure_crypto::encode(payload) + "\", \"signature\": 5}",
       "업데이트 정보 형식이 잘못되었습니다."},
  };
  // 1.0.6 is the running version, so without its fault the 1.0.7 manifest would be accepted rather
  // than found to be nothing newer.
  for (const Case& c : cases)
    EXPECT_EQ(refusal([&] { parse_manifest(c.raw, "1.0.6"); }), c.message) << c.name;
}

TEST(UpdateManifest, SizeBoundCountsRawBytes) {
  const std::string raw = signed_update(update_payload("1.0.7", kInstaller));
  std::string exact = raw;
  // The spaces go before the last brace, where JSON allows them and the signature does not reach.
  // The document grows to exactly the limit and stays valid.
  exact.insert(exact.size() - 1, std::string(MAX_MANIFEST - raw.size(), ' '));
  ASSERT_EQ(exact.size(), MAX_MANIFEST);
  EXPECT_TRUE(parse_manifest(exact, "1.0.6"));
  std::string over = exact;
  // One more space changes nothing but the length, so the refusal can only come from the limit on
  // raw bytes.
  over.insert(over.size() - 1, " ");
  EXPECT_EQ(refusal([&] { parse_manifest(over, "1.0.6"); }), "업데이트 정보가 너무 큽니다.");
  EXPECT_NE(refusal([&] { parse_manifest("not json", "1.0.6"); }), "");
}

// The near side of the limits refused above: 1 byte, 1 GiB for the setup file and 8 GiB unpacked.
// Notes may be absent or empty, though null is refused.
TEST(UpdateManifest, BoundsThatPass) {
  for (auto change : std::vector<std::function<void(Json&)>>{
           [](Json& p) { p["size"] = 1; }, [](Json& p) { p["size"] = 1073741824; },
           [](Json& p) { p["unpacked_size"] = 8589934592; }, [](Json& p) { p.erase("notes"); },
           [](Json& p) { p["notes"] = ""; },
           [](Json& p) {
             std::string notes;
             for (int i = 0; i < 3000; ++i)
               notes += "가";
             p["notes"] = notes;
           }})
    EXPECT_TRUE(parse_manifest(with(change), "1.0.6"));
}

TEST(UpdateManifest, VersionTexts) {
  EXPECT_EQ(version(Json("1.0.10")), (Version{1, 0, 10}));
  EXPECT_GT(version(Json("1.0.10")), version(Json("1.0.9")));
  // The first part decides before the others are looked at, even when they are at their highest.
  EXPECT_GT(version(Json("2.0.0")), version(Json("1.65535.65535")));
  EXPECT_EQ(version(Json("65535.0.0")), (Version{65535, 0, 0}));
  // Leading zeros, a wrong number of parts, spaces, signs and empty parts are all faults of form.
  // So is 100000, whose six digits fail before its range is considered.
  for (const char* bad :
       {"01.0.0", "1.0", "1.0.0.0", "100000.0.0", " 1.0.0", "1.0.0 ", "+1.0.0", "1..0", ""})
    EXPECT_EQ(refusal([&] { version(Json(bad)); }), "버전 정보를 확인할 수 없습니다.") << bad;
  EXPECT_EQ(refusal([] { version(Json(1)); }), "버전 정보를 확인할 수 없습니다.");
  // Five digits have the right form, so 65536 gets as far as the range check and its different
  // sentence; 65535 is the highest part allowed.
  EXPECT_EQ(refusal([] { version(Json("65536.0.0")); }), "버전 범위를 벗어났습니다.");
}

}  // namespace
}  // namespace velmora::update_service
