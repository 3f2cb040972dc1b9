#pragma once
// Signed update manifests made at test time with the build's development key,
// and a fake server whose opener serves bodies from memory.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/json.h"
#include "updates/update_service.h"

namespace velmora::testing {

// A valid payload announcing version for an installer of these bytes.
Json update_payload(const std::string& version, const std::string& installer);
// The envelope over the payload's compact bytes.
std::string signed_update(const Json& payload);

class FakeServer {
 public:
  // Serves body at url; endless bodies never end.
  void put(const std::string& url, std::string body);
  void put_endless(const std::string& url);
  update_service::Opener opener();
  std::vector<std::string> requested() const;
  // Bytes handed out by the endless bodies so far.
  std::uint64_t endless_served() const { return *endless_served_; }

 private:
  std::map<std::string, std::string> bodies_;
  std::map<std::string, bool> endless_;
  std::shared_ptr<std::vector<std::string>> requested_ =
      std::make_shared<std::vector<std::string>>();
  std::shared_ptr<std::uint64_t> endless_served_ = std::make_shared<std::uint64_t>(0);
  std::shared_ptr<std::mutex> lock_ = std::make_shared<std::mutex>();
};

}  // namespace velmora::testing
