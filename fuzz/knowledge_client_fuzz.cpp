// The knowledge service's replies as the client takes them apart: the stored
// install token, the reply wrapper (status, JSON envelope, data version) and
// each route's own checks. The first byte chooses what the rest is and, for
// replies, the status it comes with; the shared client is built afresh for
// every input, as after a restart.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/secure_crypto.h"
#include "fuzz/scratch.h"
#include "knowledge/catalog_browse.h"
#include "knowledge/knowledge_client_lookup.h"
#include "knowledge/knowledge_client_settings.h"
#include "knowledge/knowledge_client_shared.h"
#include "pharmacy/pharmacy_dur.h"
#include "pharmacy/pharmacy_workflow_products.h"
#include "pharmacy/pharmacy_workflow_supply.h"

namespace {

using namespace velmora;
namespace kc = knowledge_client;
namespace kt = knowledge_transport;
namespace fs = std::filesystem;

// Answers every route with the input (registration too when asked), under
// the chosen status.
class FuzzOpener : public kt::Opener {
 public:
  std::string body;
  int status = 200;
  bool fuzz_register = false;

  kt::Response open(const kt::Request& request, double) override {
    const bool registration = request.url.ends_with("/v1/register");
    if (registration && !fuzz_register)
      return kt::Response(200, {}, R"({"ok": true, "data": {"registered": true}})");
    kt::Headers headers;
    headers.add("Retry-After", "30");
    if (status != 200) throw kt::HttpStatusError(request.url, status, "", headers, body);
    return kt::Response(200, headers, body);
  }
};

std::shared_ptr<FuzzOpener> opener() {
  static const std::shared_ptr<FuzzOpener> instance = [] {
    const fs::path& root = fuzzing::scratch();
    // The protection key lives under HOME; the token file in CONFIG.
    ::setenv("HOME", root.c_str(), 1);
    app_paths::set_config_for_testing(root / "config");
    fs::create_directories(root / "config");
    app_paths::set_development_for_testing(false);
    kc::set_pinned_url_for_testing("https://k.example");
    auto made = std::make_shared<FuzzOpener>();
    kc::set_opener_factory_for_testing([made](const std::string&) { return made; });
    return made;
  }();
  return instance;
}

void put(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Whatever the stored file held, the client gets an acceptable token, and the
// next start finds the same one.
void stored_token(std::string_view bytes) {
  put(app_paths::config() / "server-access.dpapi", bytes);
  std::string token = kc::client()->token();
  if (!kc::token_acceptable(token)) __builtin_trap();
  kc::reset_client_for_testing();
  if (kc::client()->token() != token) __builtin_trap();
}

void terms() {
  Json found = kc::lookup("타이", Json{{"role", "physician"}}, 10);
  if (!found.is_array() || found.size() > 10) __builtin_trap();
  for (const Json& row : found)
    if (!row.contains("display") || !row["display"].is_string()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  static const int statuses[] = {200, 200, 401, 409, 429};
  FuzzOpener& reply = *opener();
  reply.body = std::string(rest);
  reply.status = statuses[(data[0] / 9) % 5];
  reply.fuzz_register = false;
  kc::reset_client_for_testing();
  try {
    switch (data[0] % 9) {
      case 0:
        stored_token(secure_crypto::protect(rest));
        break;
      case 1:
        stored_token(rest);
        break;
      case 2:
        reply.fuzz_register = true;
        kc::client()->call("coverage", Json::object());
        break;
      case 3:
        terms();
        break;
      case 4:
        pharmacy_workflow::search_products("타이레놀");
        break;
      case 5:
        pharmacy_workflow::with_online_reference(Json{{"id", "123456789"}});
        break;
      case 6:
        pharmacy_workflow::supply_notices("", "전체", Json::array({"타이"}));
        break;
      case 7:
        pharmacy_dur::DurRecords(Json{{"_remote", true}, {"id", "123456789"}}).page();
        break;
      default:
        catalog_browse::terms(0, "ko");
        catalog_browse::products(0, true);
    }
  } catch (const Error&) {
    // Refusals and failures of every documented kind.
  }
  return 0;
}
