#pragma once
// The user's personal phrases: short shortcuts that expand to whole sentences,
// stored in the settings record under "phrases" as records {shortcut, body}.
// A body may hold blanks, bracketed labels such as "[약품명]" that the user
// fills in just before the text is inserted. Everything here is pure: no
// files, no state, arguments never modified; any thread may call it.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json.h"

namespace velmora::personal_phrases {

// One blank in a text: byte offsets of the whole "[label]" and the label as written.
struct SlotMatch {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string label;
};

// The blank pattern: "[", 1 to 40 code points none of which is a square
// bracket, CR or LF, then "]". Matches are found left to right without
// overlap, so in "[[x]]" only the inner pair is a blank.
class BlankPattern {
 public:
  std::optional<SlotMatch> search(std::string_view text) const;
  std::vector<SlotMatch> find_all(std::string_view text) const;
  // Replaces every blank by replacement(label); the result is inserted literally.
  std::string substitute(std::string_view text,
                         const std::function<std::string(const std::string&)>& replacement) const;
};

inline constexpr BlankPattern SLOT{};

namespace detail {
Json examples();
}
// The two sample phrases a fresh settings record starts with. Defined here
// (not in the source file) so that records built at start-up in other files,
// such as the settings defaults, always see it initialised.
inline const Json EXAMPLES = detail::examples();

// The canonical form of a body: CR LF becomes LF, the ends are trimmed; then
// 1 to 1000 code points, at most 40 lines, no control character but LF.
std::string normalize_body(std::string_view text);

// The distinct labels of the body's blanks, in order of first occurrence.
std::vector<std::string> fields(std::string_view body);

// The cleaned copy of a phrase list (records with exactly shortcut and body),
// or a ValueError for the first problem found.
Json validate(const Json& phrases);

// At most 10 candidate rows {display, shortcut, personal} for the phrases
// whose normalised shortcut starts with the normalised query. `excluded` is
// the stored excluded-words list; a refusal of it passes through.
Json search(std::string_view query, const Json& rows, const Json& excluded);

// The body with every blank replaced by the trimmed value of its label
// (`values`: label -> text), normalised.
std::string fill(std::string_view body, const Json& values);

// Applies the user's own changes (base -> edited) to the latest saved list,
// refusing when another screen changed the same phrase differently.
Json merge_edits(const Json& base, const Json& edited, const Json& latest);

}  // namespace velmora::personal_phrases
