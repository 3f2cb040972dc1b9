/*
 * Keeps one shared Client and the token it uses. client() takes the address from settings(),
 * reuses the shared client while that address is unchanged, and otherwise builds one from the
 * stored token or from a fresh one, which it saves first. One mutex covers the whole check and
 * build, so two threads cannot create rival tokens.
 */
#include "knowledge/knowledge_client_shared.h"

#include <openssl/rand.h>

#include <filesystem>
#include <mutex>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/file_io.h"
#include "foundation/platform/path_text.h"
#include "foundation/secure_crypto.h"
#include "knowledge/knowledge_client_settings.h"

namespace velmora::knowledge_client {
namespace {

const char* const kTokenFile = "server-access.dpapi";

struct Shared {
  std::recursive_mutex lock;
  std::shared_ptr<Client> client;
  std::function<std::shared_ptr<knowledge_transport::Opener>(const std::string&)> factory;
};

Shared& shared() {
  static Shared s;
  return s;
}

std::string random_bytes(std::size_t n) {
  std::string bytes(n, '\0');
  // The buffer starts as zeros, so an unchecked failure would yield a predictable token.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), int(n)) != 1)
    throw OsError("secure random source failed");
  return bytes;
}

// The stored token for url, or null when none is usable. A token that the
// client would refuse counts as none, so a damaged file heals itself.
Json stored_token(const std::filesystem::path& file, const std::string& url) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return nullptr;
  try {
    std::string plain = secure_crypto::protect(file_io::read_file(file, 65536), true);
    Json value = json::parse(plain, {.reject_duplicates = false, .detect_encoding = false});
    // A token belongs to one address: a record saved for another counts as none.
    if (value.is_object() && value.contains("url") && value["url"] == Json(url) &&
        value.contains("token") && token_acceptable(value["token"]))
      return value["token"];
  } catch (const OsError&) {
  } catch (const ValueError&) {
  }
  return nullptr;
}

}  // namespace

std::string make_token() {
  static const char* const hex = "0123456789abcdef";
  std::string head;
  for (unsigned char c : random_bytes(16)) {
    head += hex[c >> 4];
    head += hex[c & 15];
  }
  // 32 bytes encode to 44 characters, the last one '=' padding; without it 43 remain, and 32 + 1 +
  // 43 = 76.
  std::string tail = secure_crypto::encode(random_bytes(32));
  for (char& c : tail)
    c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!tail.empty() && tail.back() == '=')
    tail.pop_back();
  return head + "." + tail;
}

std::shared_ptr<Client> client() {
  Json s = settings();
  std::string url = s.is_object() && s.contains("url") && s["url"].is_string()
                        ? s["url"].get<std::string>()
                        : std::string();
  // The trimmed address is what gets compared and stored, so a change in trailing slashes keeps
  // the client and its token.
  while (!url.empty() && url.back() == '/')
    url.pop_back();

  Shared& state = shared();
  std::lock_guard lock(state.lock);
  if (state.client && state.client->url() == url) return state.client;

  Client::Options options;
  options.allow_loopback = app_paths::development();
  options.automatic = true;
  if (state.factory) options.opener = state.factory(url);
  std::filesystem::path file = app_paths::config() / platform::to_path(kTokenFile);
  Json token = stored_token(file, url);
  if (!token.is_null()) {
    state.client = std::make_shared<Client>(url, token, options);
    return state.client;
  }
  std::string fresh = make_token();
  // Built before anything is written: an address that the client refuses throws here and leaves
  // the token file as it was.
  auto built = std::make_shared<Client>(url, fresh, options);
  std::error_code ec;
  std::filesystem::create_directories(app_paths::config(), ec);
  if (ec) throw OsError(ec.message() + ": " + platform::path_text(app_paths::config()), ec.value());
  Json record{{"url", url}, {"token", fresh}};
  secure_crypto::atomic_write(file, secure_crypto::protect(json::dump_ascii(record)));
  // Shared only after the save, so after a failed write the next call tries again with a new
  // token.
  state.client = built;
  return built;
}

void warm_up() {
  try {
    // The lock is free again once client() returns, so registering does not hold it.
    client()->register_token();
  } catch (const OsError&) {
  }
}

void set_opener_factory_for_testing(
    std::function<std::shared_ptr<knowledge_transport::Opener>(const std::string&)> factory) {
  // A client already built keeps its opener; the factory counts from the next build.
  std::lock_guard lock(shared().lock);
  shared().factory = std::move(factory);
}

void reset_client_for_testing() {
  std::lock_guard lock(shared().lock);
  shared().client.reset();
}

}  // namespace velmora::knowledge_client
