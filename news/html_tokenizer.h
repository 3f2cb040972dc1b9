#pragma once
// A tokenizer of HTML text as the HTML standard's tokenizer reads it: tags,
// comments, declarations, the raw text of script and style, and character
// references decoded through the standard's table. No tree is built: every
// token reaches the handler as it is read, so a stray end tag stays an end tag.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::html {

class TokenHandler {
 public:
  virtual ~TokenHandler() = default;
  // Tag names arrive in ASCII lower case; attributes are read past and dropped.
  // A self-closing tag arrives as its start tag followed by its end tag.
  virtual void handle_starttag(std::string_view tag) = 0;
  virtual void handle_endtag(std::string_view tag) = 0;
  // Text with its character references already replaced. Comments, DOCTYPEs
  // and processing instructions never reach the handler.
  virtual void handle_data(std::string_view data) = 0;
};

// Reads the whole of `input` and then its end: text still pending is
// delivered, a tag cut off by the end is dropped. Never fails; bytes that are
// not UTF-8 pass through the text unchanged.
void tokenize(std::string_view input, TokenHandler& handler);

// The longest named character reference at the start of `text` (the text
// after "&"): its length and its characters in UTF-8. Exposed for the tests.
struct NamedReference {
  std::size_t length;
  std::string characters;
};
std::optional<NamedReference> named_reference(std::string_view text);
// Number of names in the table.
std::size_t named_reference_count();

}  // namespace velmora::html
