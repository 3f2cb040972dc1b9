// The showcase transport: which base addresses and paths it accepts, what it
// sends, and how it answers redirects, error statuses and oversize bodies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/errors.h"
#include "tests/showcase/shop_service.h"
#include "tests/support/refusal.h"

namespace {

namespace su = velmora::showcase_updates;
namespace vt = velmora::testing;
using velmora::HttpError;
using vt::refusal;

// The first text is the constructor's refusal, the second that of get().
const std::string kBase = "쇼핑몰 서버는 지정된 HTTPS 주소여야 합니다.";
const std::string kPath = "쇼핑몰 요청 경로를 확인해 주세요.";
// Has the form of a digest but need not match any contents; the tests put their own answer under
// it.
const std::string kDigest(64, 'a');

// A trailing slash, an explicit port 443 and capitals in the host all lead to the same base
// address.
TEST(ShowcaseTransport, OnlyAPlainHttpsHost) {
  EXPECT_EQ(su::Transport("https://content.velmora.co.kr/").base(),
            "https://content.velmora.co.kr/showcase/v1/");
  EXPECT_EQ(su::Transport("https://content.velmora.co.kr:443").base(),
            "https://content.velmora.co.kr/showcase/v1/");
  EXPECT_EQ(su::Transport("https://Content.Velmora.co.kr").base(),
            "https://content.velmora.co.kr/showcase/v1/");
  for (const char* base :
       {"", "http://content.velmora.co.kr", "HTTPS://content.velmora.co.kr",
        "https://content.velmora.co.kr/api", "https://user@content.velmora.co.kr",
        "https://user:pw@content.velmora.co.kr", "https://content.velmora.co.kr:8443",
        "https://content.velmora.co.kr/?a=1", "https://content.velmora.co.kr/#top",
        "https://127.0.0.1", "https://[::1]", "https://shop.test", "https://localhost",
        "https://content.velmora.co.kr/ /", "content.velmora.co.kr"}) {
    // The braces matter: with parentheses the statement would declare a variable named base
    // instead of constructing a transport from it.
    EXPECT_EQ(refusal([&] { su::Transport{base}; }), kBase) << base;
  }
}

class Transport : public ::testing::Test {
 protected:
  vt::ShopService service_;
  // Bound to an object that service_ owns. Members are initialised in declaration order, so
  // service_ has to stay above it.
  const su::Transport& transport_ = service_.transport();
};

TEST_F(Transport, RefusesOtherPathsWithoutAsking) {
  // Near misses of the two accepted forms, current.json and files/ with 64 lower-case hex digits:
  // one digit short, capitals, a prefix, an empty query, extra slashes and a step upwards.
  for (const std::string& path : std::vector<std::string>{
           "files/" + kDigest.substr(1), "files/" + std::string(64, 'A'), "x/current.json",
           "current.json?", "/current.json", "files/" + kDigest + "/", "files/../current.json"})
    EXPECT_EQ(refusal([&] { transport_.get(path, 10); }), kPath) << path;
  EXPECT_EQ(service_.server_requests(), 0);
}

TEST_F(Transport, SendsItsHeadersAndCapsTheBody) {
  vt::ServerReply reply;
  reply.body = "0123456789";
  service_.put("files/" + kDigest, reply);
  // The cap is inclusive: 10 bytes pass with a cap of 10 and are refused with 9.
  EXPECT_EQ(transport_.get("files/" + kDigest, 10), "0123456789");
  EXPECT_EQ(refusal([&] { transport_.get("files/" + kDigest, 9); }),
            "쇼핑몰 다운로드가 허용 크기를 넘었습니다.");
  const auto sent = service_.requests("files/" + kDigest);
  // The oversize request reached the server as well, since the cap applies to the answer.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(vt::header(sent[0], "User-Agent"), "Velmora-Shop/1");
  EXPECT_EQ(vt::header(sent[0], "Accept"), "application/octet-stream");
  EXPECT_EQ(vt::header(sent[0], "If-None-Match"), "");
  EXPECT_EQ(sent[0].method, "GET");
}

TEST_F(Transport, NotModifiedOnlyForATaggedRequest) {
  vt::ServerReply reply;
  reply.status = 304;
  reply.reason = "Not Modified";
  service_.put("current.json", reply);
  // The empty optional means "unchanged". The caller supplies the tag with its quotes, and it is
  // sent as given.
  EXPECT_EQ(transport_.get("current.json", 100, "\"tag\""), std::nullopt);
  EXPECT_EQ(vt::header(service_.requests("current.json")[0], "If-None-Match"), "\"tag\"");
  try {
    // Without a tag the caller has claimed no earlier copy, so the same 304 is raised as an error.
    transport_.get("current.json", 100);
    ADD_FAILURE() << "a 304 without a tag is an error";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.status(), 304);
  }
}

TEST_F(Transport, RedirectsAreRefusedAndNeverFollowed) {
  for (int status : {301, 302, 303, 307, 308}) {
    vt::ServerReply reply;
    reply.status = status;
    reply.reason = "Moved";
    // The target is a well-formed file address on the accepted host, so the redirect is refused
    // for being one, not for where it leads.
    reply.headers = {{"Location", "https://content.velmora.co.kr/showcase/v1/files/" + kDigest}};
    service_.put("current.json", reply);
    // Resets the counts for each status, so the file hits below belong to this round.
    service_.forget();
    EXPECT_EQ(refusal([&] { transport_.get("current.json", 100); }),
              "쇼핑몰 서버 주소가 변경되었습니다.")
        << status;
    EXPECT_EQ(service_.file_hits(), 0);
  }
}

TEST_F(Transport, ErrorStatusesCarryTheirCode) {
  for (int status : {400, 403, 404, 500, 503}) {
    vt::ServerReply reply;
    reply.status = status;
    reply.reason = "No";
    // A body comes with the error, and must not be handed back as content.
    reply.body = "error page";
    service_.put("current.json", reply);
    try {
      transport_.get("current.json", 100);
      ADD_FAILURE() << status;
    } catch (const HttpError& error) {
      EXPECT_EQ(error.status(), status);
    }
  }
}

TEST_F(Transport, OnlyTheTestAuthorityIsTrusted) {
  // The same server without its authority: the certificate check fails.
  const su::Transport untrusted("https://content.velmora.co.kr",
                                {{}, service_.routing().connect_to});
  // No HTTP answer exists at this point, so the error carries no status. The zero below shows that
  // the request was never sent.
  EXPECT_THROW(untrusted.get("current.json", 100), velmora::OsError);
  EXPECT_EQ(service_.server_requests(), 0);
}

}  // namespace
