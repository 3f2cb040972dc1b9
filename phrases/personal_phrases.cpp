/*
 * Finds the bracketed blanks in a text, checks and cleans phrase lists, and looks phrases up by
 * the start of their shortcut. match_at judges one opening bracket; BlankPattern::search tries
 * bracket after bracket, and find_all, substitute and fields build on it. validate passes each row
 * through normalize_body and fields and returns new records, while the free search reads its rows
 * unchecked and needs both texts present. Length limits count code points, not bytes.
 */
#include "phrases/personal_phrases.h"

#include <algorithm>
#include <unordered_set>

#include "dictionary/client_terms.h"
#include "foundation/errors.h"
#include "foundation/text.h"

namespace velmora::personal_phrases {
namespace {

constexpr std::size_t kMaxLabel = 40;
constexpr std::size_t kMaxBody = 1000;
// Counts the breaks between lines, so 39 line feeds make the 40 lines named in kBadBody.
constexpr std::size_t kMaxLineFeeds = 39;
constexpr std::size_t kMaxPhrases = 500;
constexpr std::size_t kMaxShortcut = 40;
constexpr std::size_t kMaxBlanks = 12;
constexpr std::size_t kMaxResults = 10;

const char* const kTooMany = "개인 문구는 최대 500개까지 등록할 수 있습니다.";
const char* const kBadRow = "개인 문구 형식을 확인하세요.";
const char* const kBadBody =
    "문구는 1000자 이하, 최대 40줄로 입력하세요. 탭 등 특수 제어문자는 사용할 수 없습니다.";
const char* const kBadShortcut = "단축어는 공백 없이 1~40자로, 중복되지 않게 입력하세요.";
const char* const kTooManyBlanks = "문구의 빈칸은 최대 12개입니다.";

// The blank that begins at byte `at` (which holds "["), if any. The bytes that
// end or break a label are ASCII, which never occurs inside a multi-byte
// sequence, so a byte scan that counts lead bytes is enough.
std::optional<SlotMatch> match_at(std::string_view text, std::size_t at) {
  std::size_t count = 0;
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    char b = text[i];
    if (b == ']') {
      // "[]" has no label and is not a blank.
      if (count == 0) return std::nullopt;
      return SlotMatch{at, i + 1, std::string(text.substr(at + 1, i - at - 1))};
    }
    // A second "[" ends this attempt only; the caller then tries again from that inner bracket.
    if (b == '[' || b == '\r' || b == '\n') return std::nullopt;
    // Continuation bytes have the form 10xxxxxx and are skipped, so a three-byte Hangul syllable
    // counts once. The 41st code point ends the attempt.
    if ((static_cast<unsigned char>(b) & 0xC0) != 0x80 && ++count > kMaxLabel) return std::nullopt;
  }
  return std::nullopt;
}

// Expects a trimmed shortcut. An empty one fails here, as does one with a space inside.
bool shortcut_form(std::string_view shortcut) {
  std::u32string cps = text::to_u32(shortcut);
  if (cps.empty() || cps.size() > kMaxShortcut) return false;
  return std::all_of(cps.begin(), cps.end(),
                     [](char32_t c) { return c == U'-' || text::is_word(c); });
}

}  // namespace

std::optional<SlotMatch> BlankPattern::search(std::string_view text) const {
  // In "[[x]]" the bracket at byte 0 fails on its neighbour, and the one at byte 1 gives start 1,
  // end 4 and label "x".
  for (std::size_t at = text.find('['); at != std::string_view::npos; at = text.find('[', at + 1))
    if (auto found = match_at(text, at)) return found;
  return std::nullopt;
}

std::vector<SlotMatch> BlankPattern::find_all(std::string_view text) const {
  std::vector<SlotMatch> out;
  std::size_t from = 0;
  while (from < text.size()) {
    auto found = search(text.substr(from));
    if (!found) break;
    // search saw only the tail of the text, so its offsets are shifted back to the whole text.
    // Going on from the end of the match prevents overlaps and moves the loop forward.
    found->start += from;
    found->end += from;
    from = found->end;
    out.push_back(std::move(*found));
  }
  return out;
}

std::string BlankPattern::substitute(
    std::string_view text,
    const std::function<std::string(const std::string&)>& replacement) const {
  std::string out;
  std::size_t done = 0;
  for (const SlotMatch& m : find_all(text)) {
    // Blanks are located in the original text before anything is replaced, so brackets inside a
    // replacement are not expanded again.
    out += text.substr(done, m.start - done);
    out += replacement(m.label);
    done = m.end;
  }
  out += text.substr(done);
  return out;
}

// Runs while the inline constant EXAMPLES is initialised, so it should use only literals and no
// global that may not be constructed yet.
Json detail::examples() {
  return Json::array({
      Json{{"shortcut", "확인문의"},
           {"body", "[확인할 항목]을 확인 부탁드립니다.\n문의 내용: [문의 내용]"}},
      Json{{"shortcut", "입고문의"},
           {"body", "[약품명]의 주문 가능 여부와 입고 예정일을 확인 부탁드립니다."}},
  });
}

std::string normalize_body(std::string_view text) {
  std::string joined;
  joined.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before LF is dropped; a lone CR inside the body stays and is refused
    // below as a control character.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    joined += text[i];
  }
  std::string body = text::strip(joined);
  // UTF-8 bytes below 0x20 are exactly the code points below U+0020.
  bool control = std::any_of(body.begin(), body.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 && c != '\n';
  });
  auto line_feeds = static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n'));
  // Checked after trimming, so the ends that strip removes do not count towards the limits.
  if (body.empty() || text::length(body) > kMaxBody || control || line_feeds > kMaxLineFeeds)
    throw ValueError(kBadBody);
  return body;
}

std::vector<std::string> fields(std::string_view body) {
  std::vector<std::string> out;
  for (SlotMatch& m : SLOT.find_all(body))
    if (std::find(out.begin(), out.end(), m.label) == out.end()) out.push_back(std::move(m.label));
  return out;
}

Json validate(const Json& phrases) {
  // A value that is not an array is refused with the same message as a list that is too long.
  if (!phrases.is_array() || phrases.size() > kMaxPhrases) throw ValueError(kTooMany);
  Json result = Json::array();
  std::unordered_set<std::string> seen;
  for (const Json& row : phrases) {
    if (!row.is_object() || !row.contains("shortcut") || !row.contains("body") ||
        !row["shortcut"].is_string() || !row["body"].is_string())
      throw ValueError(kBadRow);
    std::string shortcut = text::strip(row["shortcut"].get_ref<const std::string&>());
    std::string body = normalize_body(row["body"].get_ref<const std::string&>());
    // Duplicates are judged by the normalised form, the one search matches on, so two spellings
    // with the same key cannot both be stored.
    std::string key = client_terms::normalized(shortcut);
    if (!shortcut_form(shortcut) || seen.count(key)) throw ValueError(kBadShortcut);
    // fields returns distinct labels, so one label used three times counts as one blank.
    if (fields(body).size() > kMaxBlanks) throw ValueError(kTooManyBlanks);
    seen.insert(std::move(key));
    // Building a new record drops any other members the row had.
    result.push_back(Json{{"shortcut", std::move(shortcut)}, {"body", std::move(body)}});
  }
  return result;
}

Json search(std::string_view query, const Json& rows, const Json& excluded) {
  std::string wanted = client_terms::normalized(query);
  std::unordered_set<std::string> hidden;
  // Read before the empty-query return, so a refused exclusion list is reported even when nothing
  // was typed.
  for (const Json& word : client_terms::excluded_words(excluded))
    hidden.insert(word.get<std::string>());
  if (wanted.empty()) return Json::array();

  // Points into rows instead of copying texts; rows must stay unchanged until the result is built.
  struct Kept {
    bool inexact;
    std::size_t length;
    const std::string* shortcut;
    const std::string* body;
  };
  std::vector<Kept> kept;
  for (const Json& row : rows) {
    const auto& shortcut = row.at("shortcut").get_ref<const std::string&>();
    const auto& body = row.at("body").get_ref<const std::string&>();
    std::string key = client_terms::normalized(shortcut);
    // An excluded word hides a phrase only when it equals the whole normalised shortcut or the
    // whole normalised body, not a part of either.
    if (!key.starts_with(wanted) || hidden.count(key) ||
        hidden.count(client_terms::normalized(body)))
      continue;
    kept.push_back(Kept{key != wanted, text::length(shortcut), &shortcut, &body});
  }
  // Exact matches first, then shorter shortcuts, then code-point order (which
  // is UTF-8 byte order).
  std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
    // For query "ab", the keys "abcd", "abc" and "ab" come out as "ab", "abc", "abcd".
    if (a.inexact != b.inexact) return !a.inexact;
    if (a.length != b.length) return a.length < b.length;
    return *a.shortcut < *b.shortcut;
  });
  Json out = Json::array();
  // The cut comes after sorting, so the ten best matches are kept, not the first ten stored.
  for (std::size_t i = 0; i < kept.size() && i < kMaxResults; ++i)
    out.push_back(
        Json{{"display", *kept[i].body}, {"shortcut", *kept[i].shortcut}, {"personal", true}});
  return out;
}

}  // namespace velmora::personal_phrases
