/*
 * Splits a URL by cutting pieces from it in a fixed order: scheme, authority, fragment, query, and
 * what remains is the path. The authority is then split into user information, host and port.
 * Nothing here throws: a bad port only clears port_valid, which callers must test, and missing
 * parts stay empty. No percent-decoding takes place.
 */
#include "knowledge/url_parts.h"

#include <cctype>

namespace velmora::knowledge_transport {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool scheme_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

void split_authority(UrlParts& parts) {
  std::string_view rest = parts.authority;
  // The last @ ends the user information, so an earlier one stays part of it. The first colon
  // inside separates the password: "u:p:q" gives user "u" and password "p:q".
  if (auto at = rest.rfind('@'); at != std::string_view::npos) {
    std::string_view info = rest.substr(0, at);
    rest = rest.substr(at + 1);
    auto colon = info.find(':');
    parts.username = std::string(info.substr(0, colon));
    if (colon != std::string_view::npos) parts.password = std::string(info.substr(colon + 1));
  }
  std::string_view port;
  // An IPv6 literal contains colons itself, so a port is looked for only after the closing
  // bracket: "[::1]:8080" gives host "::1" and port 8080.
  if (!rest.empty() && rest.front() == '[') {
    auto close = rest.find(']');
    parts.host = lower(rest.substr(1, close == std::string_view::npos ? rest.npos : close - 1));
    if (close != std::string_view::npos && close + 1 < rest.size() && rest[close + 1] == ':')
      port = rest.substr(close + 2);
  } else {
    auto colon = rest.find(':');
    parts.host = lower(rest.substr(0, colon));
    if (colon != std::string_view::npos) port = rest.substr(colon + 1);
  }
  // "host:" counts as having no port and stays valid.
  if (port.empty()) return;
  // Limiting the length first keeps the sum below within int.
  if (port.size() > 5) {
    parts.port_valid = false;
    return;
  }
  int value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') {
      parts.port_valid = false;
      return;
    }
    value = value * 10 + (c - '0');
  }
  // An out-of-range number is still stored: "70000" sets port to 70000 with port_valid false.
  if (value > 65535) parts.port_valid = false;
  parts.port = value;
}

}  // namespace

UrlParts split_url(std::string_view url) {
  UrlParts parts;
  // Any leading name before a colon passes as a scheme, so "localhost:8080" yields scheme
  // "localhost", path "8080" and no host.
  if (auto colon = url.find(':'); colon != std::string_view::npos && colon > 0 &&
                                  std::isalpha(static_cast<unsigned char>(url[0]))) {
    bool ok = true;
    for (std::size_t i = 0; i < colon; ++i)
      ok = ok && scheme_char(url[i]);
    if (ok) {
      parts.scheme = lower(url.substr(0, colon));
      url.remove_prefix(colon + 1);
    }
  }
  if (url.substr(0, 2) == "//") {
    url.remove_prefix(2);
    auto end = url.find_first_of("/?#");
    parts.authority = std::string(url.substr(0, end));
    url = end == std::string_view::npos ? std::string_view() : url.substr(end);
    split_authority(parts);
  }
  // The fragment must go before the query, since it may contain a question mark: "/a#b?c" has
  // fragment "b?c" and an empty query.
  if (auto hash = url.find('#'); hash != std::string_view::npos) {
    parts.fragment = std::string(url.substr(hash + 1));
    url = url.substr(0, hash);
  }
  if (auto q = url.find('?'); q != std::string_view::npos) {
    parts.query = std::string(url.substr(q + 1));
    url = url.substr(0, q);
  }
  parts.path = std::string(url);
  return parts;
}

}  // namespace velmora::knowledge_transport
