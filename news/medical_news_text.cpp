/*
 * Turns HTML fragments into plain text and builds or checks article page addresses. For text,
 * plain feeds a tokenizer whose callbacks on Plain gather pieces, then joins, collapses, strips
 * and cuts them. For addresses, valid_identifier holds the one rule; article_url builds from it,
 * and safe_link takes a link apart, rebuilds it through article_url and accepts it only if both
 * are identical.
 */
#include "news/medical_news_text.h"

#include <algorithm>

#include "foundation/errors.h"
#include "foundation/text.h"
#include "news/medical_news_constants.h"

namespace velmora::medical_news {
namespace {

const char* const kBadAddress = "소식의 원문 주소를 확인하지 못했습니다.";

bool is_hiding(std::string_view tag) {
  return tag == "script" || tag == "style";
}
bool breaks_at_start(std::string_view tag) {
  return tag == "p" || tag == "br" || tag == "div" || tag == "h4" || tag == "sec";
}
// No "br" here, since it has no content to close and its start already gave the line feed.
bool breaks_at_end(std::string_view tag) {
  return tag == "p" || tag == "div" || tag == "h4" || tag == "sec";
}

bool upper_or_digit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool id_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

// "[A-Z][A-Z0-9]{1,10}:[A-Za-z0-9._-]{1,100}", the whole text. Every allowed
// character is ASCII, so bytes count as characters here.
bool valid_identifier(std::string_view ident) {
  // The first colon divides the text; a second one would fall into the id, where it is not
  // allowed. "MED:123" passes, "M:123" fails because the source needs at least two characters.
  std::size_t colon = ident.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view source = ident.substr(0, colon), id = ident.substr(colon + 1);
  return source.size() >= 2 && source.size() <= 11 && source[0] >= 'A' && source[0] <= 'Z' &&
         std::all_of(source.begin(), source.end(), upper_or_digit) && !id.empty() &&
         id.size() <= 100 && std::all_of(id.begin(), id.end(), id_character);
}

// Runs of three or more line feeds become two.
std::string collapse_line_feeds(const std::string& joined) {
  std::string out;
  out.reserve(joined.size());
  std::size_t run = 0;
  for (char c : joined) {
    // The run counts line feeds in a row and any other character resets it, so "a", four line
    // feeds and "b" keep two. A space between line feeds also resets it.
    run = c == '\n' ? run + 1 : 0;
    if (run <= 2) out += c;
  }
  return out;
}

}  // namespace

// Counting instead of a flag keeps text hidden until every opened script or style is closed.
void Plain::handle_starttag(std::string_view tag) {
  if (is_hiding(tag))
    ++hidden;
  else if (breaks_at_start(tag) && hidden == 0)
    parts.emplace_back("\n");
}

void Plain::handle_endtag(std::string_view tag) {
  if (is_hiding(tag))
    hidden = std::max(0, hidden - 1);
  else if (breaks_at_end(tag) && hidden == 0)
    parts.emplace_back("\n");
}

void Plain::handle_data(std::string_view data) {
  if (hidden == 0) parts.emplace_back(data);
}

std::string plain(const Json& value, std::size_t limit) {
  if (!value.is_string()) return {};
  // Twice the limit bounds the work whatever the field's size.
  std::string input = text::cut(value.get_ref<const std::string&>(), 2 * limit);
  Plain handler;
  html::tokenize(input, handler);
  std::string joined;
  for (const std::string& part : handler.parts)
    joined += part;
  // Stripping precedes the cut so that leading white space does not use up the limit.
  return text::cut(text::strip(collapse_line_feeds(joined)), limit);
}

std::string article_url(const Json& ident) {
  if (!ident.is_string() || !valid_identifier(ident.get_ref<const std::string&>()))
    throw ValueError(kBadAddress);
  const std::string& text = ident.get_ref<const std::string&>();
  std::size_t colon = text.find(':');
  // Both parts hold only unreserved characters, so percent-encoding them
  // leaves them as they are.
  return "https://" + std::string(ARTICLE_HOST) + "/article/" + text.substr(0, colon) + "/" +
         text.substr(colon + 1);
}

// Official links are compared whole and returned at once; everything else has to be an article
// address.
std::string safe_link(std::string_view url) {
  for (const OfficialLink& link : OFFICIAL_LINKS)
    if (url == link.url) return std::string(url);

  // The generic syntax: scheme ":" ["//" netloc] path ["?" query] ["#" fragment].
  std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) throw ValueError(kBadAddress);
  std::string scheme = text::lower(url.substr(0, colon));
  std::string_view rest = url.substr(colon + 1);
  // The fragment is split off before the query, because a question mark after the hash belongs to
  // the fragment. When a mark is absent, substr with npos keeps the whole rest.
  std::size_t hash = rest.find('#');
  std::string_view fragment = hash == std::string_view::npos ? "" : rest.substr(hash + 1);
  rest = rest.substr(0, hash);
  std::size_t question = rest.find('?');
  std::string_view query = question == std::string_view::npos ? "" : rest.substr(question + 1);
  rest = rest.substr(0, question);
  if (scheme != "https" || !rest.starts_with("//") || !query.empty() || !fragment.empty())
    throw ValueError(kBadAddress);
  rest.remove_prefix(2);
  std::size_t slash = rest.find('/');
  std::string_view netloc = rest.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? "" : rest.substr(slash);
  // The whole authority must equal the host, so a port or a user name in front of it is refused.
  if (netloc != ARTICLE_HOST) throw ValueError(kBadAddress);

  // "/article/SOURCE/ID": four pieces at the slashes.
  std::vector<std::string_view> pieces;
  // "/article/MED/123" gives "", "article", "MED" and "123"; the first piece is empty because the
  // path starts with a slash. A trailing slash would add a fifth piece.
  for (std::size_t start = 0;;) {
    std::size_t next = path.find('/', start);
    pieces.push_back(path.substr(start, next == std::string_view::npos ? next : next - start));
    if (next == std::string_view::npos) break;
    start = next + 1;
  }
  if (pieces.size() != 4 || pieces[1] != "article") throw ValueError(kBadAddress);
  std::string canonical = article_url(std::string(pieces[2]) + ":" + std::string(pieces[3]));
  // Parsing alone is looser than the promise: "HTTPS" is lowered above, and a bare "?" or "#" at
  // the end counts as empty. Comparing with the rebuilt address refuses those spellings.
  if (canonical != url) throw ValueError(kBadAddress);
  return std::string(url);
}

}  // namespace velmora::medical_news
