/*
 * Checks which keys and arguments the signing tool accepts, both through the tool as a process and
 * through the signer library directly. The same list of unsuitable keys, each with its expected
 * message, drives both routes, so the tool and the library must give the same reason. A good
 * signature is verified with the test key's public half, and refused runs must leave no output
 * file.
 */
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "foundation/secure_crypto.h"
#include "tests/support/refusal.h"
#include "tests/support/sandbox.h"
#include "tests/support/signing_fixture.h"
#include "tests/tools/tool_run.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Takes the key, returns its PKCS #8 PEM text.
std::string pem_of(EVP_PKEY* key) {
  // Takes ownership of the key and frees it after writing. A null key, which is what failed
  // generation gives, is turned into an exception here, so callers can pass the result of a
  // generator straight in.
  if (!key) throw std::runtime_error("key generation failed");
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  // The pointer leads into the BIO's own memory, so the text is copied before the BIO is freed.
  long n = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(n));
  BIO_free(bio);
  EVP_PKEY_free(key);
  return pem;
}

// Makes an RSA key of any size and public exponent, so a case can be wrong in just one of them.
std::string rsa_pem(int bits, unsigned long exponent) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  BIGNUM* e = BN_new();
  BN_set_word(e, exponent);
  EVP_PKEY* key = nullptr;
  // Each step runs only if the one before it succeeded. Any failure leaves key null, and pem_of
  // then throws after the context and exponent have been freed.
  if (EVP_PKEY_keygen_init(ctx) > 0 && EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, bits) > 0 &&
      EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, e) > 0)
    EVP_PKEY_generate(ctx, &key);
  BN_free(e);
  EVP_PKEY_CTX_free(ctx);
  return pem_of(key);
}

struct KeyCase {
  const char* name;
  std::string pem;
  std::string message;
};

// Keys the program could never pin: the signer must say so instead of signing.
const std::vector<KeyCase>& unpinnable_keys() {
  // Built on first use and shared by both tests that need it, since generating RSA keys is slow.
  // The last case has the right size and only the wrong exponent, so it gets past the size check
  // to reach its own message.
  static const std::vector<KeyCase> cases = {
      {"EC P-256", pem_of(EVP_EC_gen("P-256")),
       "the signing key must be an RSA-3072 private key, not EC"},
      {"Ed25519", pem_of(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")),
       "the signing key must be an RSA-3072 private key, not ED25519"},
      {"RSA-2048", rsa_pem(2048, 65537),
       "the signing key must be an RSA-3072 private key, not RSA-2048"},
      {"RSA-3072 e=3", rsa_pem(3072, 3), "the signing key's public exponent must be 65537"},
  };
  return cases;
}

class SignTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a fresh folder holding the payload and one acceptable key.
    testing::write_file(payload(), payload_bytes_);
    testing::write_file(dir_ / "good.pem", testing::test_key().private_pem());
  }
  fs::path payload() const { return dir_ / "payload.json"; }
  fs::path out() const { return dir_ / "signed.json"; }

  // Spacing and order a re-serialiser would change: the signature covers these bytes.
  const std::string payload_bytes_ = R"({ "purpose":"tool-test",  "format": 1, "product":"p" })";
  testing::TempDir dir_;
};

TEST_F(SignTool, SignsOnlyWithAnRsa3072Key) {
  testing::ToolRun good =
      testing::run_tool(VELMORA_SIGN_TOOL, {"--key", (dir_ / "good.pem").string(), "--payload",
                                            payload().string(), "--out", out().string()});
  ASSERT_EQ(good.status, 0) << good.output;
  std::string envelope = testing::read_file(out());
  // Verification uses the test key explicitly, because the key was made for this process and is
  // not the one the program pins.
  Json record =
      secure_crypto::verified_with(envelope, "tool-test", "p", testing::test_key().public_key());
  EXPECT_EQ(record["purpose"], "tool-test");
  Json parsed = Json::parse(envelope);
  // The decoded payload is compared as bytes, not as JSON, so a tool that parsed and rewrote it
  // before signing would fail here.
  EXPECT_EQ(secure_crypto::decode(parsed["payload"].get<std::string>()), payload_bytes_);

  for (const KeyCase& key : unpinnable_keys()) {
    // The file from the good run, or an earlier case, must go first, or the check that nothing was
    // written would mean nothing.
    fs::remove(out());
    testing::write_file(dir_ / "key.pem", key.pem);
    testing::ToolRun run =
        testing::run_tool(VELMORA_SIGN_TOOL, {"--key", (dir_ / "key.pem").string(), "--payload",
                                              payload().string(), "--out", out().string()});
    // Status 1 is for a key that is refused; bad arguments give 2 in the test further down.
    EXPECT_EQ(run.status, 1) << key.name << "\n" << run.output;
    EXPECT_NE(run.output.find(key.message), std::string::npos) << key.name << "\n" << run.output;
    EXPECT_FALSE(fs::exists(out())) << key.name;
  }
}

// The library refuses at load time, so nothing later asks a non-RSA key for
// RSA numbers it does not have.
TEST(Signer, RefusesKeysTheProgramCannotPin) {
  for (const KeyCase& key : unpinnable_keys())
    EXPECT_EQ(testing::refusal([&] { signing::Signer::from_pem(key.pem); }), key.message)
        << key.name;
  // Text that is not PEM at all has its own message, separate from a readable key of the wrong
  // kind.
  EXPECT_EQ(testing::refusal([] { signing::Signer::from_pem("not a key"); }),
            "not a PEM private key");
}

TEST_F(SignTool, RefusesUnknownRepeatedOrMissingArguments) {
  const std::string key = (dir_ / "good.pem").string();
  const std::string in = payload().string();
  const std::string to = out().string();
  struct Case {
    std::vector<std::string> args;
    std::string problem;
  };
  // Most cases hold a complete valid set plus one mistake, so the mistake alone causes the
  // refusal. The misspelt --kye comes before a correct --key, so it has to be reported as unknown
  // and not as a missing key.
  const Case cases[] = {
      {{"--key", key, "--payload", in, "--out", to, "--force"}, "unknown argument \"--force\""},
      {{"--key", key, "--payload", in, "--out", to, "--verbose", "1"},
       "unknown argument \"--verbose\""},
      {{"--kye", key, "--key", key, "--payload", in, "--out", to}, "unknown argument \"--kye\""},
      {{"--key", key, "--key", key, "--payload", in, "--out", to}, "--key is given twice"},
      {{"--key", key, "--payload", in, "--out"}, "--out needs a value"},
      {{"--key", key, "--payload", in}, "--out is required"},
  };
  for (const Case& c : cases) {
    testing::ToolRun run = testing::run_tool(VELMORA_SIGN_TOOL, c.args);
    EXPECT_EQ(run.status, 2) << c.problem << "\n" << run.output;
    // The line end is part of the match, so the message must stop there with nothing added.
    EXPECT_NE(run.output.find("velmora-sign: " + c.problem + "\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("usage: velmora-sign"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(out())) << c.problem;
  }
}

}  // namespace
}  // namespace velmora
