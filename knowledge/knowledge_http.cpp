/*
 * Stores a reply's headers and body and builds the error for a status that counts as failure.
 * Headers keeps its pairs in the order of arrival and searches them from the front, folding case
 * only while comparing, so items() still shows names as received. Response hands out its body
 * through a position that only moves forward.
 */
#include "knowledge/knowledge_http.h"

#include <algorithm>

namespace velmora::knowledge_transport {
namespace {

// Folds only A to Z, so the result does not depend on the locale. The size test must come first:
// std::equal reads as many characters from b as a has.
bool same_name(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

void Headers::add(std::string name, std::string value) {
  items_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> Headers::get(std::string_view name) const {
  for (const auto& [n, v] : items_)
    if (same_name(n, name)) return v;
  return std::nullopt;
}

Response::Response(int status, Headers headers, std::string body)
    : status_(status), headers_(std::move(headers)), body_(std::move(body)) {}

// position_ never passes the body's size, so the subtraction cannot wrap. With a 10-byte body,
// read(4) returns 4 bytes, read(8) the remaining 6, and later calls an empty string.
std::string Response::read(std::optional<std::size_t> n) {
  std::size_t left = body_.size() - position_;
  std::size_t take = n ? std::min(*n, left) : left;
  std::string out = body_.substr(position_, take);
  position_ += take;
  return out;
}

// The base class is built before the members, so the message still reads reason before it is moved
// into reason_.
HttpStatusError::HttpStatusError(std::string url, int code, std::string reason, Headers headers,
                                 std::string body)
    : HttpError("HTTP Error " + std::to_string(code) + ": " + reason, code),
      url_(std::move(url)),
      reason_(std::move(reason)),
      headers_(std::move(headers)),
      body_(std::move(body)) {}

}  // namespace velmora::knowledge_transport
