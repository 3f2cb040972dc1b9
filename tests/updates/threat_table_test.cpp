// The well-known threats to an update system, one row each, against the
// release hosts on loopback HTTPS: every one is refused with its sentence and
// nothing is installed or activated.
#include <gtest/gtest.h>

#include <functional>

#include "dictionary/autocomplete_store.h"
#include "foundation/errors.h"
#include "foundation/release_info.h"
#include "foundation/secure_crypto.h"
#include "tests/dictionary/dataset_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/signing_fixture.h"
#include "tests/updates/release_host.h"
#include "tests/updates/update_fixture.h"
#include "updates/autocomplete_updates.h"
#include "updates/update_service.h"

namespace velmora::update_service {
namespace {

namespace fs = std::filesystem;
namespace store = autocomplete_store;
using testing::write_file;

const std::string SIGNATURE_MISMATCH = "업데이트 서명이 일치하지 않아 설치를 중단했습니다.";
const std::string SIGNATURE_FORM = "업데이트 서명이 올바르지 않습니다.";
const std::string NOT_ALLOWED = "허용되지 않은 업데이트입니다.";
const std::string NOT_NEWER = "이미 같은 버전 또는 더 새로운 버전입니다.";
const std::string ADDRESS = "업데이트 다운로드 주소가 허용되지 않습니다.";
const std::string TOO_BIG = "허용된 설치파일 크기를 초과했습니다.";
const std::string SIZE = "설치파일 크기가 일치하지 않습니다.";
const std::string DIGEST = "설치파일 검증에 실패했습니다. 다시 다운로드하세요.";
const std::string MANIFEST_SIZE = "업데이트 정보가 너무 큽니다.";
const std::string DICTIONARY_SIZE = "자동완성 업데이트 정보가 너무 큽니다.";
const std::string RUNTIME_PATH = "업데이트 설치 구성요소 경로가 올바르지 않습니다.";

// "<Kind>: <message>" of the error a call raises, "" when none.
std::string outcome(const std::function<void()>& call) {
  // Only errors derived from Error count as refusals. Any other exception passes through and fails
  // the test, and a threat that is let through gives an empty text that matches no row.
  try {
    call();
  } catch (const Error& failure) {
    return failure.describe();
  }
  return "";
}

// An envelope over payload bytes with any signature bytes.
std::string envelope(const std::string& payload, const std::string& signature) {
  // Takes the signature as it comes, so the rows can pass one that is cut, lengthened or made for
  // other bytes.
  Json document = Json::object();
  document["payload"] = secure_crypto::encode(payload);
  document["signature"] = secure_crypto::encode(signature);
  return json::dump_compact(document);
}

// Starts from a state that a successful attack would change: a setup file already under its final
// name and an active dictionary set with sequence 5. Each row acts through the release host or a
// direct call, and expect_untouched then compares that state.
class ThreatTable : public ::testing::Test {
 protected:
  ThreatTable() : installer(600000, 'q') {
    // One different byte keeps the body from being a single repeated letter.
    installer[4321] = 'z';
    payload = testing::update_payload("1.0.7", installer);
    // Signed once with the right key. The rows that spoil the download use this valid manifest, so
    // their refusal comes from the body and not from the manifest.
    raw = testing::signed_update(payload);
    fs::create_directories(folder());
    // This content does not fit the manifest's digest, so it cannot pass for the finished
    // download, and a replaced file would show at once.
    write_file(folder() / "Velmora-Pharmacist-Setup-1.0.7.exe", "earlier");
    // The store keeps its state outside the fixture, so whatever an earlier test left is dropped
    // before the new set is built and opened.
    store::reset_for_testing();
    store::close_thread();
    testing::build_set(dir / "bundled", testing::tiny_sources(), 5);
    store::initialize(dir / "bundled", dir / "state");
  }
  ~ThreatTable() override {
    // This runs before the members are destroyed, so the store has let go of its files when dir is
    // removed.
    store::close_thread();
    store::reset_for_testing();
  }
  fs::path folder() const { return dir / "updates" / "1.0.7"; }
  DownloadOptions options() const {
    DownloadOptions o;
    o.directory = dir / "updates";
    // Reports 1 TiB free, so that no row is refused for lack of space.
    o.space = [](const fs::path&) { return std::uintmax_t(1) << 40; };
    return o;
  }
  void serve_manifest(const std::string& body) {
    host.put(std::string(release_info::UPDATE_URL), body);
  }
  void serve_installer(std::string body) { host.put(release_url("1.0.7"), std::move(body)); }
  std::string check_refusal() {
    return outcome([] { check(); });
  }
  std::string download_refusal(const std::string& manifest) {
    return outcome([&] { download(manifest, options()); });
  }
  // Nothing installed, nothing half-written, nothing activated.
  void expect_untouched() {
    EXPECT_EQ(testing::read_file(folder() / "Velmora-Pharmacist-Setup-1.0.7.exe"), "earlier");
    EXPECT_FALSE(fs::exists(folder() / "update.json"));
    // Searches the whole test folder, dictionary state included, for pieces of a download that was
    // given up.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
      EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    // An assertion that ends the helper, because the next line uses the current set and must not
    // run without one.
    ASSERT_TRUE(store::current());
    EXPECT_EQ(store::current()->payload["sequence"], 5);
  }

  testing::Sandbox sandbox;
  testing::TempDir dir;
  // The client waits two seconds at most, which keeps the slow-server row short.
  testing::ReleaseHost host{2};
  std::string installer;
  Json payload;
  std::string raw;
};

TEST_F(ThreatTable, EveryThreatIsRefusedAndNothingIsInstalled) {
  // The exact bytes that are signed. The rows need them apart from the envelope to pair them with
  // other signatures.
  const std::string signed_payload = testing::payload_bytes(payload);
  const std::string signature = testing::build_key().sign(signed_payload);
  std::string changed_payload = signed_payload;
  // Turns 1048576 into 9048576, still a valid number within the allowed size, so without the
  // signature the change would go unnoticed.
  changed_payload[changed_payload.find("1048576")] = '9';
  // Signs the changed payload with the right key: the signature is good and the check on the
  // member itself has to refuse it.
  const auto with = [&](const char* name, const char* value) {
    Json other = payload;
    other[name] = value;
    return testing::signed_update(other);
  };
  const std::string base = release_base() + "/releases/download/pharmacist-v1.0.7/";
  const std::string host_name = allowed_hosts().front();
  // What one row does; expected is "<Kind>: <sentence>", or "<Kind>:" alone
  // where the message is the network library's own.
  struct Row {
    const char* threat;
    std::function<std::string()> attempt;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"arbitrary key signs",
       [&] {
         // The payload is the genuine one and its signature is well formed; only the key is not
         // the one the program accepts.
         serve_manifest(testing::test_key().envelope(signed_payload));
         return check_refusal();
       },
       "ValueError: " + SIGNATURE_MISMATCH},
      {"signature of 383 bytes",
       [&] {
         // Dropping the first byte leaves 383 of 384. A wrong length is refused for its form, with
         // another sentence than a signature that does not match.
         serve_manifest(envelope(signed_payload, signature.substr(1)));
         return check_refusal();
       },
       "ValueError: " + SIGNATURE_FORM},
      {"signature of 385 bytes",
       [&] {
         serve_manifest(envelope(signed_payload, signature + "x"));
         return check_refusal();
       },
       "ValueError: " + SIGNATURE_FORM},
      {"one payload byte changed",
       [&] {
         serve_manifest(envelope(changed_payload, signature));
         return check_refusal();
       },
       "ValueError: " + SIGNATURE_MISMATCH},
      {"downgrade",
       [&] {
         // Goes straight to download, without check before it, so download must compare the
         // versions itself.
         return download_refusal(
             testing::signed_update(testing::update_payload("1.0.5", installer)));
       },
       "ValueError: " + NOT_NEWER},
      {"same version",
       [&] {
         return download_refusal(testing::signed_update(
             testing::update_payload(std::string(release_info::VERSION), installer)));
       },
       "ValueError: " + NOT_NEWER},
      {"another product",
       [&] {
         serve_manifest(with("product", "velmora-physician"));
         return check_refusal();
       },
       "ValueError: " + NOT_ALLOWED},
      {"another purpose",
       [&] {
         serve_manifest(with("purpose", "dictionary-data"));
         return check_refusal();
       },
       "ValueError: " + NOT_ALLOWED},
      {"plain http", [&] { return outcome([&] { open_update("http://" + host_name + "/x"); }); },
       "ValueError: " + ADDRESS},
      {"look-alike host",
       [&] { return outcome([&] { open_update("https://EVIL" + host_name + "/x"); }); },
       "ValueError: " + ADDRESS},
      {"user information",
       [&] { return outcome([&] { open_update("https://user@" + host_name + "/x"); }); },
       "ValueError: " + ADDRESS},
      {"port 8443",
       [&] { return outcome([&] { open_update("https://" + host_name + ":8443/x"); }); },
       "ValueError: " + ADDRESS},
      {"redirect to another host",
       [&] {
         testing::ServerReply moved;
         moved.status = 302;
         moved.reason = "Found";
         // The manifest is valid and its address allowed; the foreign host appears only in the
         // answer to the download.
         moved.headers = {{"Location", "https://" + std::string(testing::ReleaseHost::FOREIGN) +
                                           "/Velmora-Pharmacist-Setup-1.0.7.exe"}};
         host.put(release_url("1.0.7"), moved);
         return download_refusal(raw);
       },
       "ValueError: " + ADDRESS},
      {"endless body",
       [&] {
         // Sends four more pieces than the manifest declares. The download must stop once the
         // declared size is passed, with the sentence for too much data.
         serve_installer(installer + std::string(4 * PIECE, 'e'));
         return download_refusal(raw);
       },
       "ValueError: " + TOO_BIG},
      {"body one byte short",
       [&] {
         // The shorter body has a wrong digest as well, but the size is compared first and gives
         // the sentence.
         serve_installer(installer.substr(1));
         return download_refusal(raw);
       },
       "ValueError: " + SIZE},
      {"digest mismatch",
       [&] {
         std::string other = installer;
         // Flips the lowest bit, which makes the q at this place a p. The length stays the same,
         // so only the digest can tell.
         other[100] ^= 1;
         serve_installer(other);
         return download_refusal(raw);
       },
       "ValueError: " + DIGEST},
      {"slow server",
       [&] {
         testing::ServerReply slow;
         slow.body = raw;
         // The manifest itself is valid, but the delay is twice the two seconds the client waits,
         // so the row ends in a timeout.
         slow.delay = 4;
         host.put(std::string(release_info::UPDATE_URL), slow);
         return check_refusal();
       },
       "TimeoutError:"},
      {"manifest over 32,768 bytes",
       [&] {
         serve_manifest(std::string(MAX_MANIFEST + 1, ' '));
         return check_refusal();
       },
       "ValueError: " + MANIFEST_SIZE},
      {"dictionary manifest over 65,536 bytes",
       [&] {
         // The dictionary update has its own limit, twice that of the program manifest, and gets
         // its manifest through the same transport and host.
         host.put(autocomplete_updates::manifest_url(),
                  std::string(autocomplete_updates::MAX_MANIFEST + 1, ' '));
         autocomplete_updates::UpdateOptions o;
         // Uses the state folder of the active set, so a wrongly accepted update would show in the
         // sequence.
         o.state = dir / "state";
         return outcome([&] { autocomplete_updates::update(o); });
       },
       "ValueError: " + DICTIONARY_SIZE},
      {"link inside the runtime tree",
       [&] {
         // Both folders live only inside the row and are removed on return, so the destination has
         // to be looked at before that.
         testing::TempDir install, destination;
         fs::create_directories(install / "updater" / "lib");
         write_file(install / "updater" / "VelmoraUpdater.exe", "program");
         fs::create_symlink(dir / "secret", install / "updater" / "lib" / "link");
         std::string result =
             outcome([&] { copy_update_runtime(install.path(), destination.path()); });
         EXPECT_TRUE(fs::is_empty(destination.path())) << "a folder was made";
         return result;
       },
       "ValueError: " + RUNTIME_PATH},
      {"file swapped during the copy",
       [&] {
         testing::TempDir install, destination;
         fs::create_directories(install / "updater");
         write_file(install / "updater" / "VelmoraUpdater.exe", "program");
         write_file(install / "updater" / "a.dll", "library");
         // The tree is in order when the copy begins, and the hook replaces a.dll while it runs.
         // This row therefore tests the check at the moment of copying, the one before it the
         // check in advance.
         set_copy_hook_for_testing([&](const fs::path& source) {
           if (source.filename() != "a.dll") return;
           fs::remove(source);
           fs::create_symlink(dir / "secret", source);
         });
         std::string result =
             outcome([&] { copy_update_runtime(install.path(), destination.path()); });
         // Cleared before the row returns, because the hook is kept outside this test and refers
         // to locals of the row.
         set_copy_hook_for_testing({});
         for (const auto& runtime : fs::directory_iterator(destination.path()))
           EXPECT_FALSE(fs::exists(runtime.path() / ".runtime-files.json"));
         return result;
       },
       "ValueError: " + RUNTIME_PATH},
  };
  // The link rows point at this file. Their functions run only in the loop below, so it exists in
  // time.
  write_file(dir / "secret", "s");
  // The rows share one host, one store and one download folder, and a row that serves something
  // replaces the earlier reply for that address. This works because no row may leave a change
  // behind.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.threat);
    const std::string got = row.attempt();
    // An expected text ending in a colon names only the kind of error, so just that much of the
    // result is compared. The other rows must match to the last character.
    if (row.expected.back() == ':')
      EXPECT_EQ(got.substr(0, row.expected.size()), row.expected) << got;
    else
      EXPECT_EQ(got, row.expected);
    // Checked after every row, not once at the end, so that a change is reported under the threat
    // that caused it.
    expect_untouched();
  }
  // The redirect was refused before anyone connected to the other host.
  EXPECT_EQ(host.foreign_connections(), 0);
}

}  // namespace
}  // namespace velmora::update_service
