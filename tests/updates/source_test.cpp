// Which addresses may be fetched, redirects checked before they are
// contacted, and the manifest check's read bound.
#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/release_info.h"
#include "tests/support/refusal.h"
#include "tests/updates/update_fixture.h"
#include "updates/update_service.h"

namespace velmora::update_service {
namespace {

using testing::refusal;
const char* const kRefused = "업데이트 다운로드 주소가 허용되지 않습니다.";

// These two helpers rest on the order of allowed_hosts(): the first entry serves as the release
// host and the second as a download host.
std::string release_host() {
  return allowed_hosts()[0];
}
std::string download_host() {
  return allowed_hosts()[1];
}

TEST(UpdateSource, TrustedAddresses) {
  const std::string host = release_host();
  // Accepted variants: a scheme in capitals, the default port written out, and user information
  // that is present but empty.
  for (const std::string& url : std::vector<std::string>{
           "https://" + host + "/a/b", "HTTPS://" + host + "/x", "https://" + host + ":443/x",
           "https://" + download_host() + "/file", "https://:@" + host + "/x",
           "https://" + std::string(allowed_hosts()[2]) + "/f"}) {
    EXPECT_EQ(refusal([&] { trusted_url(url); }), "") << url;
  }
  // Host names do not depend on case, so the whole name in capitals must pass as well.
  std::string capital = host;
  for (char& c : capital)
    c = static_cast<char>(std::toupper(c));
  EXPECT_EQ(refusal([&] { trusted_url("https://" + capital + "/x"); }), "");

  // Each address breaks one rule. An allowed name must match as a whole, not as the end or the
  // beginning of a longer one, and a backslash or user information before the @ must not disguise
  // the real host.
  for (const std::string& url : std::vector<std::string>{
           "http://" + host + "/x", "ftp://" + host + "/x", "https://EVIL" + host + "/x",
           "https://evil.example/x", "https://" + host + ".evil.example/x",
           "https://user@" + host + "/x", "https://user:pw@" + host + "/x",
           "https://:pw@" + host + "/x", "https://" + host + ":8443/x",
           "https://evil.example\\@" + host + "/x", "https://127.0.0.1/x"})
    EXPECT_EQ(refusal([&] { trusted_url(url); }), kRefused) << url;
  // A port beyond the parser's range fails with the parser's own error.
  std::string message = refusal([&] { trusted_url("https://" + host + ":70000/x"); });
  // 70000 is above 65535, the highest port. The call must still fail, only not with the sentence
  // for refused addresses.
  EXPECT_NE(message, "");
  EXPECT_NE(message, kRefused);
}

// A response held in memory. Each read takes its piece off the front, and once the text is used up
// it returns an empty string, which marks the end.
class Body : public Response {
 public:
  explicit Body(std::string text) : text_(std::move(text)) {}
  std::string read(std::size_t n) override {
    std::string piece = text_.substr(0, n);
    text_.erase(0, piece.size());
    return piece;
  }

 private:
  std::string text_;
};

Exchange redirect(const std::string& location, int status = 302) {
  Exchange e;
  e.status = status;
  e.location = location;
  return e;
}

Exchange ok(const std::string& body) {
  Exchange e;
  e.status = 200;
  e.body = std::make_unique<Body>(body);
  return e;
}

TEST(UpdateSource, RedirectsAreCheckedBeforeTheyAreContacted) {
  const std::string start = "https://" + release_host() + "/r/file";
  std::vector<std::string> contacted;
  auto transport_to = [&](std::string target) {
    // The target is captured by value because the returned function outlives the parameter. The
    // list and the start address are locals of the test and may be held by reference.
    return [&, target](const std::string& url) {
      contacted.push_back(url);
      if (url == start) return redirect(target);
      return ok("body");
    };
  };
  // To an allowed download host: followed.
  auto allowed = open_with(start, transport_to("https://" + download_host() + "/blob?sig=1"));
  EXPECT_EQ(allowed->read(10), "body");
  ASSERT_EQ(contacted.size(), 2u);
  EXPECT_EQ(contacted[1], "https://" + download_host() + "/blob?sig=1");

  // The fourth target has no scheme: it takes https from the page before but names another host,
  // so it has to be resolved before it is checked.
  for (const std::string& target :
       std::vector<std::string>{"https://evil.example/blob", "http://" + download_host() + "/blob",
                                "https://" + download_host() + ":8443/blob", "//evil.example/blob",
                                "https://user@" + download_host() + "/blob"}) {
    contacted.clear();
    EXPECT_EQ(refusal([&] { open_with(start, transport_to(target)); }), kRefused) << target;
    // Only the start address was contacted, so the target was refused before any request went to
    // it.
    EXPECT_EQ(contacted, std::vector<std::string>{start}) << target;
  }
  // A relative target stays on the same host.
  contacted.clear();
  open_with(start, transport_to("/other/path"));
  EXPECT_EQ(contacted.back(), "https://" + release_host() + "/other/path");
}

TEST(UpdateSource, FinalStatusAndRedirectLimit) {
  const std::string start = "https://" + release_host() + "/x";
  try {
    open_with(start, [](const std::string&) {
      Exchange e;
      e.status = 404;
      return e;
    });
    FAIL();
  } catch (const HttpError& error) {
    EXPECT_EQ(error.status(), 404);
  }
  // The address is allowed and redirects to itself, so nothing but the limit can end the chain.
  int hops = 0;
  EXPECT_THROW(open_with(start,
                         [&](const std::string&) {
                           ++hops;
                           return redirect(start);
                         }),
               HttpError);
  // At most eleven contacts: the first one and ten redirects.
  EXPECT_LE(hops, 11);
  // A refused first address makes no contact at all.
  bool contacted = false;
  EXPECT_EQ(refusal([&] {
              open_with("http://" + release_host() + "/x", [&](const std::string&) {
                contacted = true;
                return ok("");
              });
            }),
            kRefused);
  EXPECT_FALSE(contacted);
}

TEST(UpdateSource, CheckReadsOneByteMoreThanTheLargestManifest) {
  testing::FakeServer server;
  // 40,000 bytes are over the limit of 32,768. They are no valid JSON either, but the size is
  // judged first.
  server.put(std::string(release_info::UPDATE_URL), std::string(40000, '{'));
  EXPECT_EQ(refusal([&] { check(server.opener()); }), "업데이트 정보가 너무 큽니다.");

  testing::FakeServer same;
  const std::string raw =
      testing::signed_update(testing::update_payload(std::string(release_info::VERSION), "abc"));
  same.put(std::string(release_info::UPDATE_URL), raw);
  auto [item, bytes] = check(same.opener());
  EXPECT_FALSE(item);
  EXPECT_EQ(bytes, raw);
}

TEST(UpdateSource, CheckReadsAtMost32769Bytes) {
  struct Counting : Response {
    // The count is kept outside the response, which check owns and may destroy before the test
    // looks at it.
    std::size_t* total;
    explicit Counting(std::size_t* t) : total(t) {}
    std::string read(std::size_t n) override {
      // Gives at most 1000 bytes a time and does not come to an end, so check has to gather the
      // text over many reads and stop by itself.
      std::size_t give = std::min<std::size_t>(n, 1000);
      *total += give;
      return std::string(give, ' ');
    }
  };
  std::size_t total = 0;
  EXPECT_THROW(check([&](const std::string&) { return std::make_unique<Counting>(&total); }),
               ValueError);
  // With 1000 bytes a read, 32 full reads give 32,000 and a last one of 769 makes 32,769. That
  // single byte too many is enough to know that the manifest is too large.
  EXPECT_EQ(total, MAX_MANIFEST + 1);
}

}  // namespace
}  // namespace velmora::update_service
