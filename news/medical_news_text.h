#pragma once
// Text that comes from the literature service: HTML fragments made plain,
// the one article page address per identifier, and the check of every link
// the news page may open. Pure functions; no file, network or window.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json.h"
#include "news/html_tokenizer.h"

namespace velmora::medical_news {

// The tag handler of plain: collects text, hides script and style, and marks
// the block tags with line feeds.
class Plain : public html::TokenHandler {
 public:
  void handle_starttag(std::string_view tag) override;
  void handle_endtag(std::string_view tag) override;
  void handle_data(std::string_view data) override;

  std::vector<std::string> parts;
  // script and style elements open now; never below 0.
  int hidden = 0;
};

// The plain text of an HTML fragment, at most `limit` characters: block tags
// become line feeds, runs of three or more line feeds become two, white space
// is stripped from both ends before the cut. Anything but text gives "".
// Only the first 2 x limit characters are read. Never fails.
std::string plain(const Json& value, std::size_t limit = 60000);

// "https://<article host>/article/<SOURCE>/<ID>" for an identifier
// SOURCE:ID. ValueError "소식의 원문 주소를 확인하지 못했습니다." for anything
// else (text or not).
std::string article_url(const Json& ident);

// url itself when the news page may open it: one of the official links, or
// exactly the article page address of a valid identifier. Otherwise the
// ValueError of article_url.
std::string safe_link(std::string_view url);

}  // namespace velmora::medical_news
