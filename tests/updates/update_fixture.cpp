/*
 * Makes signed update payloads and serves bodies from memory to the code that downloads them. An
 * opener works on a snapshot of the served bodies but shares the request log and the byte counter
 * with its server. Call put() and put_endless() before opener(), then read the log and counter
 * afterwards.
 */
#include "tests/updates/update_fixture.h"

#include "foundation/errors.h"
#include "foundation/secure_store.h"
#include "tests/support/signing_fixture.h"

namespace velmora::testing {
namespace {

class Body : public update_service::Response {
 public:
  Body(std::string bytes, bool endless, std::shared_ptr<std::uint64_t> served)
      : bytes_(std::move(bytes)), endless_(endless), served_(std::move(served)) {}
  std::string read(std::size_t n) override {
    // An endless body never reports its end, so the reader has to stop at a limit of its own; the
    // counter shows how much it took.
    if (endless_) {
      *served_ += n;
      return std::string(n, 'x');
    }
    // An empty piece marks the end. Reading "abcde" by 2 gives "ab", "cd", "e", then "", since at_
    // stops at the size, where substr still succeeds.
    std::string piece = bytes_.substr(at_, n);
    at_ += piece.size();
    return piece;
  }

 private:
  std::string bytes_;
  bool endless_;
  std::shared_ptr<std::uint64_t> served_;
  std::size_t at_ = 0;
};

}  // namespace

Json update_payload(const std::string& version, const std::string& installer) {
  Json payload = Json::object();
  payload["version"] = version;
  payload["product"] = "velmora-pharmacist";
  payload["format"] = 1;
  payload["url"] = update_service::release_url(version);
  payload["purpose"] = "application-update";
  payload["filename"] = update_service::release_filename(version);
  // Hash and size come from the same bytes, so they agree. Change a field before signing, or the
  // signature no longer covers it.
  payload["sha256"] = secure_store::sha256_hex(installer);
  payload["size"] = installer.size();
  payload["unpacked_size"] = 1048576;
  payload["notes"] = "변경 사항";
  return payload;
}

std::string signed_update(const Json& payload) {
  return build_key().envelope(payload_bytes(payload));
}

void FakeServer::put(const std::string& url, std::string body) {
  bodies_[url] = std::move(body);
}

void FakeServer::put_endless(const std::string& url) {
  endless_[url] = true;
}

update_service::Opener FakeServer::opener() {
  auto bodies = bodies_;
  auto endless = endless_;
  auto requested = requested_;
  auto served = endless_served_;
  auto lock = lock_;
  return [=](const std::string& url) -> std::unique_ptr<update_service::Response> {
    {
      std::lock_guard<std::mutex> hold(*lock);
      requested->push_back(url);
    }
    // Checked first, so an endless entry wins over a body at the same address.
    if (endless.count(url)) return std::make_unique<Body>("", true, served);
    auto it = bodies.find(url);
    if (it == bodies.end()) throw HttpError("HTTP Error 404: Not Found", 404);
    return std::make_unique<Body>(it->second, false, served);
  };
}

std::vector<std::string> FakeServer::requested() const {
  std::lock_guard<std::mutex> hold(*lock_);
  return *requested_;
}

}  // namespace velmora::testing
