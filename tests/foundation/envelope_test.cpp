/*
 * Checks signed envelopes, JSON objects that carry a payload and its signature in Base64. Most
 * tests build an envelope with a fixture key, pass it to verified() with the expected purpose and
 * product, and compare the refusal text, where an empty text means it was accepted. Size, JSON
 * shape, signature, format, purpose and product each have a case that must be refused. The strict
 * Base64 decoding underneath is tested first.
 */
#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/secure_crypto.h"
#include "tests/support/refusal.h"
#include "tests/support/signing_fixture.h"

namespace velmora {
namespace {

using secure_crypto::verified;

Json dictionary_payload() {
  return Json{{"format", 1},
              {"product", "velmora-autocomplete-pharmacist"},
              {"purpose", "dictionary-data"},
              {"sequence", 7},
              {"nested", {{"a", 1}}}};
}

std::string failure(std::string_view raw, std::string_view purpose = "dictionary-data",
                    std::string_view product = "velmora-autocomplete-pharmacist") {
  return testing::refusal([&] { verified(raw, purpose, product); });
}

// Joins any payload with any signature, so a test can pair two that don't belong together; the
// key's own envelope() signs what it wraps.
std::string envelope_of(const std::string& payload, const std::string& signature) {
  return R"({"payload": ")" + secure_crypto::encode(payload) + R"(", "signature": ")" +
         secure_crypto::encode(signature) + "\"}";
}

TEST(Base64, RoundTripsEveryLengthAndRefusesLaxForms) {
  std::string bytes;
  // Lengths 0 to 299 cover all three padding cases, and since 7 is odd, i * 7 runs through every
  // byte value within 256 steps.
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(secure_crypto::decode(secure_crypto::encode(bytes)), bytes);
    bytes += static_cast<char>(i * 7);
  }
  // In turn: padding left out, a trailing newline, an inner space, padding in front, two texts
  // joined, the URL alphabet, and too much padding.
  for (const char* bad : {"QQ", "QQ==\n", "Q Q==", "=QQQ", "QQ==QQ==", "QQ-_", "QUI====="})
    EXPECT_THROW(secure_crypto::decode(std::string_view(bad)), ValueError) << bad;
  EXPECT_THROW(secure_crypto::decode_member(Json(5)), ValueError);
}

TEST(Envelope, ReturnsThePayloadOfAGoodSignature) {
  std::string raw = testing::build_key().envelope(testing::payload_bytes(dictionary_payload()));
  Json payload = verified(raw, "dictionary-data", "velmora-autocomplete-pharmacist");
  EXPECT_EQ(payload["sequence"], 7);
  EXPECT_EQ(payload.begin().key(), "format");
}

TEST(Envelope, SizeLimitIsExactlyTwoMebibytes) {
  std::string raw = testing::build_key().envelope(testing::payload_bytes(dictionary_payload()));
  // Spaces after the opening brace are plain JSON whitespace outside the signed payload, so the
  // envelope grows to 2 * 1024 * 1024 bytes with its signature still good. One more space makes
  // 2097153 and is refused.
  raw.insert(1, std::string(2097152 - raw.size(), ' '));
  ASSERT_EQ(raw.size(), 2097152u);
  EXPECT_EQ(failure(raw), "");
  raw.insert(1, " ");
  EXPECT_EQ(failure(raw), "파일 크기가 허용 범위를 넘었습니다.");
}

TEST(Envelope, RefusesWithTheRightMessage) {
  const auto& key = testing::build_key();
  std::string payload = testing::payload_bytes(dictionary_payload());
  std::string signature = key.sign(payload);
  std::string changed = payload;
  // Turns sequence 7 into 8, so only the signature can give the change away.
  changed[changed.find("7")] = '8';  // still valid JSON and Base64
  Json with_format = dictionary_payload();
  // A format of 1.0 equals 1 as a number and is accepted at the end of this test, while the text
  // "1" is refused.
  with_format["format"] = 1.0;
  Json text_format = dictionary_payload();
  text_format["format"] = "1";
  Json nested_repeat_payload = dictionary_payload();
  // The repeated name sits one level down and gets a good signature below, so duplicates must be
  // refused inside the payload at any depth tried here, not just in the envelope.
  std::string repeated = R"({"format": 1, "n": {"a": 1, "a": 2}})";

  struct Case {
    std::string raw;
    const char* message;
  } cases[] = {
      {envelope_of(changed, signature), "발행자 서명이 일치하지 않습니다."},
      {envelope_of(payload, signature.substr(1)), "발행자 서명이 일치하지 않습니다."},
      {envelope_of(payload, testing::test_key().sign(payload)), "발행자 서명이 일치하지 않습니다."},
      {R"({"payload": 1, "signature": "QQ=="})", "암호화 파일 형식이 올바르지 않습니다."},
      {R"({"payload": "QQ==", "signature": "QQ==", "x": ""})",
       "서명 파일 형식이 올바르지 않습니다."},
      {R"({"payload": "QQ=="})", "서명 파일 형식이 올바르지 않습니다."},
      {R"({"payload": "QQ==", "payload": "QQ==", "signature": 1})", "Duplicate JSON field"},
      {"[]", "파일 형식이 올바르지 않습니다."},
      {key.envelope("[1]"), "파일 형식이 올바르지 않습니다."},
      {key.envelope(repeated), "Duplicate JSON field"},
      {key.envelope(testing::payload_bytes(text_format)), "다른 용도의 서명 파일입니다."},
  };
  // Each message must match exactly, so a case refused for a different reason fails too.
  for (const auto& c : cases)
    EXPECT_EQ(failure(c.raw), c.message) << c.raw.substr(0, 80);

  EXPECT_EQ(failure(key.envelope(testing::payload_bytes(with_format))), "");
}

TEST(Envelope, PurposeAndProductMustMatch) {
  std::string raw = testing::build_key().envelope(testing::payload_bytes(dictionary_payload()));
  EXPECT_EQ(failure(raw, "application-files"), "다른 용도의 서명 파일입니다.");
  EXPECT_EQ(failure(raw, "dictionary-data", "velmora-shop"), "다른 용도의 서명 파일입니다.");
  // An empty product means the program's own.
  Json own = dictionary_payload();
  // The signed product still has to be this exact name; the empty argument selects a default and
  // doesn't switch the comparison off.
  own["product"] = "velmora-pharmacist";
  std::string own_raw = testing::build_key().envelope(testing::payload_bytes(own));
  EXPECT_EQ(failure(own_raw, "dictionary-data", ""), "");
}

TEST(Envelope, VerifiesAgainstAnExplicitKey) {
  const auto& key = testing::test_key();
  std::string raw = key.envelope(testing::payload_bytes(dictionary_payload()));
  EXPECT_NO_THROW(secure_crypto::verified_with(
      raw, "dictionary-data", "velmora-autocomplete-pharmacist", key.public_key()));
  // The same bytes fail here because verified() doesn't accept the test key, only the key passed
  // explicitly did.
  EXPECT_THROW(verified(raw, "dictionary-data", "velmora-autocomplete-pharmacist"), ValueError);
}

}  // namespace
}  // namespace velmora
