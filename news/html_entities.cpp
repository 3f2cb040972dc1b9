// The named character references, generated at build time from
// html_entities.tsv, and the longest-match look-up the tokenizer needs.
#include <algorithm>
#include <iterator>

#include "foundation/utf8.h"
#include "news/html_tokenizer.h"

namespace velmora::html {
namespace {

struct Entity {
  std::string_view name;
  char32_t first;
  char32_t second;
};

constexpr Entity kEntities[] = {
#include "html_entities_table.inc"
};

// The longest name, "CounterClockwiseContourIntegral;".
constexpr std::size_t kLongestName = 32;

bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

const Entity* find(std::string_view name) {
  auto it = std::lower_bound(std::begin(kEntities), std::end(kEntities), name,
                             [](const Entity& e, std::string_view n) { return e.name < n; });
  if (it == std::end(kEntities) || it->name != name) return nullptr;
  return &*it;
}

}  // namespace

std::optional<NamedReference> named_reference(std::string_view text) {
  // Every name is ASCII letters and digits, some with a final ";", so only
  // that run can match.
  std::size_t run = 0;
  while (run < text.size() && run < kLongestName && is_ascii_alnum(text[run]))
    ++run;
  if (run < text.size() && text[run] == ';') ++run;
  for (std::size_t length = std::min(run, kLongestName); length > 0; --length) {
    if (const Entity* entity = find(text.substr(0, length))) {
      std::string characters = text::from_code_point(entity->first);
      if (entity->second != 0) characters += text::from_code_point(entity->second);
      return NamedReference{length, std::move(characters)};
    }
  }
  return std::nullopt;
}

std::size_t named_reference_count() {
  return std::size(kEntities);
}

}  // namespace velmora::html
