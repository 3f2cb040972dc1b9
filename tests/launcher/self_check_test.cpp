// The built-in self-check through the program itself: a copy of the program
// folder, the real launcher, its own temporary-files folder (so the check's
// folders are seen to go), and for the online check the tests' loopback
// HTTPS knowledge service under a test authority.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/json.h"
#include "foundation/release_info.h"
#include "foundation/secure_crypto.h"
#include "foundation/secure_store.h"
#include "tests/launcher/program_fixture.h"
#include "tests/support/loopback_server.h"
#include "tests/support/sandbox.h"
#include "tests/support/signing_fixture.h"
#include "tests/support/test_ca.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackServer;
using testing::Process;
using testing::ServerReply;
using testing::ServerRequest;

// Launches the copied program with a self-check option, waits for it to end, then holds its exit
// code, its JSON report and the temporary folder against exact expectations. The fixture gives
// each test its own program copy and temporary folder; run() starts the check, read_report()
// parses what it wrote and left_behind() lists what it failed to remove. For the online check a
// loopback server answers from a Service object, which the test alters between runs to provoke
// failures. Other tests swap the application library or change a data file first, so that the
// expected error must come out in the report.
const std::vector<std::string> MEMBERS{"ok",
                                       "version",
                                       "mode",
                                       "role",
                                       "data_sequence",
                                       "counts",
                                       "autocomplete_network_calls",
                                       "lookup_ms",
                                       "ui_checked",
                                       "com_dynamic_imports_checked",
                                       "uia_initialized",
                                       "uia_wrapper_in_memory",
                                       "uia_timeouts_set",
                                       "excel_import_check",
                                       "remote_reference_transport_enabled",
                                       "minimal_pages_checked",
                                       "phrase_examples_checked",
                                       "online_reference_check"};

// Returns the member names in the order the record iterates them. Comparing the result with a
// vector therefore catches a missing, added or moved member alike.
std::vector<std::string> names(const Json& record) {
  std::vector<std::string> out;
  for (const auto& [name, value] : record.items())
    out.push_back(name);
  return out;
}

// An empty version leaves the member out altogether, which is how the registration reply differs
// from the data replies.
ServerReply envelope(const Json& data, const std::string& version = "") {
  Json body{{"ok", true}, {"data", data}};
  if (!version.empty()) body["version"] = version;
  ServerReply reply;
  reply.headers = {{"Content-Type", "application/json"}};
  reply.body = body.dump();
  return reply;
}

// Takes what follows the last "/v1/": a target ending in "/v1/products" gives "products", the 4
// being the length of the marker. A target without the marker gives an empty name, which Service
// answers with 404.
std::string route(const ServerRequest& request) {
  auto at = request.target.rfind("/v1/");
  return at == std::string::npos ? "" : request.target.substr(at + 4);
}

// The knowledge service as the online check reads it; rows and text can be
// taken away to make it fail (a null text: no text member at all).
struct Service {
  // The id is the same one the "product" reply carries, so the search result and the product read
  // describe one item.
  Json rows = Json::array({Json{{"id", "200301639"}, {"name", "타이레놀정500밀리그램"}}});
  Json text = "아세트아미노펜 500 mg";

  // Reads rows and text at the moment of each request, so a change made between two runs shows in
  // the next reply. The "2024.06" given here must come back as data_version in the report, and the
  // product's "v7" must come back in the section request.
  ServerReply answer(const ServerRequest& request) const {
    const std::string name = route(request);
    if (name == "register") return envelope(Json{{"registered", true}});
    if (name == "products") return envelope(Json{{"rows", rows}}, "2024.06");
    if (name == "product")
      return envelope(Json{{"id", "200301639"}, {"_version", "v7"}, {"name", "타이레놀"}},
                      "2024.06");
    if (name == "section")
      return envelope(text.is_null() ? Json::object() : Json{{"text", text}}, "2024.06");
    // A route outside the four above is refused, so an unexpected call gets no usable data.
    ServerReply refused;
    refused.status = 404;
    refused.reason = "Not Found";
    return refused;
  }
};

class SelfCheckTest : public ::testing::Test {
 protected:
  // Kept under the program's home rather than in temporary_, so the report itself does not count
  // as something left behind.
  fs::path report() const { return program_.home() / "report.json"; }
  Json read_report() const {
    // Repeated member names are refused at parsing, since a parsed record could hide them from the
    // comparison of names.
    return json::parse(testing::read_file(report()), {.reject_duplicates = true});
  }
  // The exit code of one run; the report stays for the caller.
  int run(const std::string& route, std::vector<std::string> environment = {}) {
    // The vector is a copy, so these additions do not pile up in a caller that passes the same
    // environment to several runs.
    environment.push_back("TMPDIR=" + temporary_.path().string());
    // Keeps a proxy configured on the test machine from standing between the program and the
    // loopback server.
    environment.push_back("no_proxy=*");
    Process check(program_, {route, report().string()}, environment);
    // A check that gives no exit code within three minutes fails here and returns -1, which
    // matches neither the 0 nor the 1 that the tests expect.
    std::optional<int> code = check.wait(std::chrono::minutes(3));
    EXPECT_TRUE(code) << check.error_output();
    // Kept for the callers' failure messages. The assertion macros stream their message only after
    // run() has returned, so the text belongs to the run just made.
    output_ = check.error_output();
    return code.value_or(-1);
  }
  // Whatever the check made in the temporary-files folder.
  std::vector<std::string> left_behind() const {
    // Only top-level names are collected. That is enough, because a leftover at any depth keeps
    // its top folder here.
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(temporary_.path()))
      out.push_back(entry.path().filename().string());
    return out;
  }

  void install_library(const fs::path& replacement) {
    testing::install_app_library(program_, replacement);
  }

  testing::ProgramCopy program_;
  testing::TempDir temporary_;
  std::string output_;
};

TEST_F(SelfCheckTest, OfflineCheckPassesWithEveryMemberInOrder) {
  // Fatal on failure, because the rest of the test reads a successful report.
  ASSERT_EQ(run("--self-check"), 0) << output_;
  const std::string text = testing::read_file(report());
  // Looks at the raw text, because parsing would lose the CRLF line ends and the two-space
  // indentation.
  EXPECT_TRUE(text.starts_with("{\r\n  \"ok\": true,\r\n")) << text;
  const Json r = read_report();
  EXPECT_EQ(names(r), MEMBERS);
  EXPECT_EQ(r["version"], std::string(release_info::VERSION));
  EXPECT_EQ(r["mode"], "hybrid");
  EXPECT_EQ(r["role"], "pharmacist");
  // The expected sequence and counts come from the signed data file in this program copy, so new
  // dictionary data needs no edit here.
  const Json manifest = secure_crypto::verified(
      testing::read_file(program_.folder() / "data" / "autocomplete-data.json"), "dictionary-data",
      "velmora-autocomplete-pharmacist");
  EXPECT_EQ(r["data_sequence"], manifest["sequence"]);
  EXPECT_EQ(r["counts"], manifest["counts"]);
  EXPECT_EQ(r["autocomplete_network_calls"], 0);
  ASSERT_TRUE(r["lookup_ms"].is_array());
  ASSERT_EQ(r["lookup_ms"].size(), 6u);
  for (const Json& ms : r["lookup_ms"]) {
    // A whole number must still be written with a fraction: 0 would parse as an integer and fail,
    // 0.0 passes.
    EXPECT_TRUE(ms.is_number_float()) << ms;
    EXPECT_GE(ms.get<double>(), 0.0);
    // Holds only for values already rounded to two decimals. 12.34 becomes 1234 and then 12.34
    // again, while 12.346 becomes 1235 and then 12.35, which differs.
    EXPECT_EQ(ms.get<double>(), std::round(ms.get<double>() * 100) / 100);
  }
  for (const char* flag :
       {"ui_checked", "com_dynamic_imports_checked", "uia_initialized", "uia_wrapper_in_memory",
        "uia_timeouts_set", "minimal_pages_checked", "phrase_examples_checked"})
    EXPECT_EQ(r[flag], true) << flag;
  const Json& excel = r["excel_import_check"];
  EXPECT_EQ(names(excel), (std::vector<std::string>{"template", "xls_reader", "preview_ui",
                                                    "register_toggle_delete"}));
  EXPECT_EQ(excel["template"], true);
  EXPECT_TRUE(excel["xls_reader"].is_string() && !excel["xls_reader"].empty());
  EXPECT_EQ(excel["preview_ui"], true);
  EXPECT_EQ(excel["register_toggle_delete"], true);
  EXPECT_TRUE(r["remote_reference_transport_enabled"].is_boolean());
  // Offline the member is still present, with null as its value, so the list of members is the
  // same for both kinds of check.
  EXPECT_TRUE(r["online_reference_check"].is_null());

  // Indexing in the message is fine on an empty list, because the message is built only when the
  // expectation fails.
  EXPECT_TRUE(left_behind().empty()) << left_behind()[0];
  // Settings, phrases and preferences went to the check's own folder.
  EXPECT_FALSE(
      fs::exists(program_.home() / ".config" / "velmora-pharmacist" / "desktop-settings.json"));

  // A report folder that does not exist: the error box, no report.
  Process missing(program_, {"--self-check", (program_.home() / "no" / "r.json").string()},
                  {"TMPDIR=" + temporary_.path().string()});
  // wait() yields an optional, so a process that has not ended compares unequal to 1 and fails as
  // well.
  EXPECT_EQ(missing.wait(std::chrono::minutes(3)), 1);
  EXPECT_NE(missing.error_output().find("[벨모라] "), std::string::npos) << missing.error_output();
  EXPECT_TRUE(left_behind().empty());
}

TEST_F(SelfCheckTest, OnlineCheckReadsTheLoopbackService) {
  testing::TestCa ca;
  Service service;
  // The handler refers to service rather than copying it, so the cases further down change what
  // this same server answers. The service is declared first and so outlives the server.
  LoopbackServer server([&](const ServerRequest& request) { return service.answer(request); },
                        LoopbackServer::Tls{ca.server_cert(), ca.server_key()});
  // The test authority's certificate file lets the program accept the loopback server's
  // certificate.
  const std::vector<std::string> environment{"VELMORA_TEST_SERVICE_URL=" + server.url(),
                                             "SSL_CERT_FILE=" + ca.ca_file().string()};

  ASSERT_EQ(run("--online-self-check", environment), 0) << output_;
  Json r = read_report();
  EXPECT_EQ(names(r), MEMBERS);
  EXPECT_EQ(r["remote_reference_transport_enabled"], true);
  EXPECT_EQ(r["online_reference_check"],
            (Json{{"ok", true}, {"data_version", "2024.06"}, {"search_and_full_section", true}}));
  EXPECT_EQ(names(r["online_reference_check"]),
            (std::vector<std::string>{"ok", "data_version", "search_and_full_section"}));
  EXPECT_TRUE(left_behind().empty());

  // Registration, then the three reads, each with the install token; never a
  // term lookup.
  std::vector<std::string> routes;
  // Examined before the failing runs below, which send their own requests to the same server.
  for (const ServerRequest& request : server.requests()) {
    routes.push_back(route(request));
    EXPECT_EQ(request.method, "POST");
    bool bearer = false;
    for (const auto& [name, value] : request.headers)
      bearer = bearer || (name == "Authorization" && value.starts_with("Bearer "));
    EXPECT_TRUE(bearer) << request.target;
  }
  EXPECT_EQ(routes, (std::vector<std::string>{"register", "products", "product", "section"}));
  const auto requests = server.requests();
  // Fatal, because the indexes 1 to 3 below rely on four requests being there.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(
      json::parse(requests[1].body),
      (Json{{"query", "타이레놀 500"}, {"active_only", true}, {"scope", "auto"}, {"page", 0}}));
  EXPECT_EQ(json::parse(requests[2].body), (Json{{"id", "200301639"}}));
  // The "v7" occurs only in the product reply, so finding it here shows that the check passed the
  // version it had just read on to the section request.
  const Json section = json::parse(requests[3].body);
  EXPECT_EQ(section["id"], "200301639");
  EXPECT_EQ(section["version"], "v7");
  EXPECT_EQ(section["section"], "기본정보");
  EXPECT_EQ(section["page"], 0);

  // A service that finds nothing, an empty section, no service at all: the
  // check fails with that sentence, and its folders still go.
  struct Case {
    // The changes act on one shared service and build on each other, so the order of the cases
    // matters.
    const char* what;
    std::function<void()> change;
    std::string error;
  } cases[] = {
      {"no rows", [&] { service.rows = Json::array(); }, "ValueError: 약품 서버 검색 실패"},
      {"empty text",
       [&] {
         // Puts back the row the first case removed. Without it the search would fail again and
         // the section would not be reached.
         service.rows = Service().rows;
         service.text = "";
       },
       "ValueError: 약품 본문 읽기 실패"},
      {"no text", [&] { service.text = nullptr; }, "ValueError: 약품 본문 읽기 실패"},
  };
  for (const Case& c : cases) {
    c.change();
    EXPECT_EQ(run("--online-self-check", environment), 1) << c.what << output_;
    EXPECT_EQ(read_report(), (Json{{"ok", false}, {"error", c.error}})) << c.what;
    EXPECT_TRUE(left_behind().empty()) << c.what;
  }
  // The same check with a loopback address where no server of this test listens. The connection
  // fails, and the report carries a KnowledgeError instead of the ValueError of the cases above.
  EXPECT_EQ(run("--online-self-check", {"VELMORA_TEST_SERVICE_URL=https://127.0.0.1:1",
                                        "SSL_CERT_FILE=" + ca.ca_file().string()}),
            1);
  EXPECT_EQ(read_report()["error"],
            "KnowledgeError: 검색 서버에 연결하지 못했습니다. 인터넷 연결을 확인하고 다시 시도해 "
            "주세요.");
  EXPECT_TRUE(left_behind().empty());
}

// An application library whose lookup path asks the server (its Excel
// provider calls the term lookup), installed and signed like the real one:
// the guard fails the check before any request leaves.
TEST_F(SelfCheckTest, PlantedServerCallFailsTheCheck) {
  install_library(VELMORA_PLANTED_LIBRARY);

  testing::TestCa ca;
  // Answers every request with success, so a request that did get out would be recorded below
  // rather than lost as a connection error.
  LoopbackServer server([](const ServerRequest&) { return envelope(Json::array()); },
                        LoopbackServer::Tls{ca.server_cert(), ca.server_key()});
  EXPECT_EQ(run("--self-check", {"VELMORA_TEST_SERVICE_URL=" + server.url(),
                                 "SSL_CERT_FILE=" + ca.ca_file().string()}),
            1)
      << output_;
  // Compares the whole file, so the line ends and the absence of a final newline are fixed for
  // failure reports too.
  EXPECT_EQ(testing::read_file(report()),
            "{\r\n  \"ok\": false,\r\n  \"error\": \"AssertionError: Autocomplete tried a server "
            "request\"\r\n}");
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(left_behind().empty());
}

// Every step passes but the temporary folder cannot be removed: the check
// fails with the removal's error rather than reporting success.
TEST_F(SelfCheckTest, AFolderThatCannotBeRemovedFailsTheCheck) {
  install_library(VELMORA_UNREMOVABLE_LIBRARY);
  EXPECT_EQ(run("--self-check"), 1) << output_;
  const std::vector<std::string> left = left_behind();
  // Fatal, because left[0] is read next and again in the expected error.
  ASSERT_EQ(left.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // rest of the folder name may vary.
  EXPECT_EQ(left[0].rfind("velmora-hybrid-self-check-", 0), 0u) << left[0];
  // Taken from the same error code the planted remover sets, so the expected wording follows the
  // platform's own message.
  const std::string busy = std::make_error_code(std::errc::device_or_resource_busy).message();
  EXPECT_EQ(
      read_report(),
      (Json{{"ok", false},
            {"error", "OSError: " + busy + ": '" + (temporary_.path() / left[0]).string() + "'"}}));
}

// A damaged program file stops the check before anything of it runs.
TEST_F(SelfCheckTest, DamagedBundleStopsTheCheckFirst) {
  const fs::path data = program_.folder() / "data" / "autocomplete-data.json";
  // A trailing space leaves the JSON valid, so the refusal has to come from comparing the file's
  // content and not from a parse error.
  testing::write_file(data, testing::read_file(data) + " ");
  EXPECT_EQ(run("--self-check"), 1);
  EXPECT_EQ(
      read_report(),
      (Json{{"ok", false},
            {"error", "ValueError: 프로그램 파일이 손상되었습니다. 설치파일로 복구하세요."}}));
  EXPECT_TRUE(left_behind().empty());
}

}  // namespace
}  // namespace velmora
