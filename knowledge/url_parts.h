#pragma once
// A URL split into its parts, as a standard URL splitter does it.
#include <optional>
#include <string>
#include <string_view>

namespace velmora::knowledge_transport {

struct UrlParts {
  std::string scheme;     // lower case
  std::string authority;  // as written: user information and port included
  std::optional<std::string> username, password;
  std::string host;  // lower case; an IPv6 literal without its brackets
  std::optional<int> port;
  bool port_valid = true;  // false: a port that is not a number from 0 to 65535
  std::string path, query, fragment;
};

UrlParts split_url(std::string_view url);

}  // namespace velmora::knowledge_transport
