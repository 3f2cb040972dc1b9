// HTML made plain. The first byte chooses the output limit; the rest is the
// fragment. The tokenizer takes the raw bytes; plain takes them as the JSON
// reader would hand them over (well-formed UTF-8). What plain returns must
// keep its promises: within the limit, stripped at the start, no run of three
// line feeds, and UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text.h"
#include "foundation/utf8.h"
#include "news/html_tokenizer.h"
#include "news/medical_news_text.h"

namespace {

using namespace velmora;

// Checks what every handler may rely on: lower-case ASCII tag names.
class Strict : public html::TokenHandler {
 public:
  void handle_starttag(std::string_view tag) override { check(tag); }
  void handle_endtag(std::string_view tag) override { check(tag); }
  void handle_data(std::string_view data) override {
    if (data.empty()) __builtin_trap();
  }

 private:
  static void check(std::string_view tag) {
    if (tag.empty() || !(tag[0] >= 'a' && tag[0] <= 'z')) __builtin_trap();
    for (char c : tag)
      if (c >= 'A' && c <= 'Z') __builtin_trap();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t limit = 1 + data[0] % 64 * 16;
  const std::string_view html(reinterpret_cast<const char*>(data) + 1, size - 1);

  Strict strict;
  html::tokenize(html, strict);

  std::string out = medical_news::plain(Json(text::well_formed(html)), limit);
  if (text::length(out) > limit) __builtin_trap();
  if (!text::valid_utf8(out)) __builtin_trap();
  if (out.find("\n\n\n") != std::string::npos) __builtin_trap();
  if (!out.empty() && text::is_space(text::to_u32(text::cut(out, 1))[0])) __builtin_trap();
  return 0;
}
