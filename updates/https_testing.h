#pragma once
// Test seam of the HTTPS transport: where the release hosts are reached, which
// authority signs their certificates and how long a wait may last. A packaged
// build refuses it.
#include <string>
#include <vector>

namespace velmora::update_service {

struct HttpsTestSettings {
  std::vector<std::string> connect_to;  // CURLOPT_CONNECT_TO entries
  std::string ca_file;                  // empty: the system's trusted roots
  long timeout_seconds = 20;
};
void set_https_for_testing(const HttpsTestSettings& settings);
void reset_https_for_testing();

}  // namespace velmora::update_service
