// The search reply made into article records.
#include <unordered_map>

#include "foundation/errors.h"
#include "foundation/text.h"
#include "news/medical_news_article.h"
#include "news/medical_news_constants.h"
#include "news/medical_news_feed.h"
#include "news/medical_news_json.h"
#include "news/medical_news_text.h"

namespace velmora::medical_news {
namespace {

using detail::member;
using detail::member_or;

const char* const kBadReply = "소식 응답 형식을 확인하지 못했습니다.";
const char* const kBadKinds = "문헌 유형을 확인하지 못했습니다.";
const char* const kBadNext = "소식 페이지 정보를 확인하지 못했습니다.";

// The defaults for nested lookups are function statics because callers bind the looked-up member
// to a reference that lives past the statement.
const Json& empty_object() {
  static const Json value = Json::object();
  return value;
}
const Json& empty_list() {
  static const Json value = Json::array();
  return value;
}
// A null value: plain turns it into "", and it never equals "Y".
const Json& missing() {
  static const Json value;
  return value;
}

// A reply value written as text: strings as they are, numbers in decimal,
// anything else as compact JSON.
std::string as_text(const Json& value) {
  if (value.is_string()) return value.get_ref<const std::string&>();
  return json::dump_compact(value);
}

// The publication types, one per line, made plain.
std::string kind_text(const Json& entry) {
  // An entry without the list, or without its inner member, has no types and yields "", which is
  // not a refusal; a present value that is not a list is one.
  const Json& types =
      member_or(member_or(entry, "pubTypeList", empty_object()), "pubType", empty_list());
  if (!types.is_array()) throw ValueError(kBadKinds);
  std::string joined;
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (i) joined += '\n';
    joined += as_text(types[i]);
  }
  return plain(joined, 2000);
}

// Matches inside the joined, lower-cased types, so "Retracted Publication" and "Retraction of
// Publication" both count wherever they stand in the list.
bool retracted(const std::string& kind) {
  std::string lowered = text::lower(kind);
  return lowered.find("retracted") != std::string::npos ||
         lowered.find("retraction of publication") != std::string::npos;
}

}  // namespace

// Checks the reply's shape, turns each entry into a validated row and works out the cursor of the
// following page. One bad entry throws and loses the whole page; only retracted entries are
// skipped quietly.
Json normalize(const Json& raw, const std::string& cursor) {
  const Json& result = member(member(raw, "resultList"), "result");
  if (!result.is_array() || result.size() > PAGE_SIZE) throw ValueError(kBadReply);

  Json items = Json::array();
  std::unordered_map<std::string, std::size_t> position;
  for (const Json& entry : result) {
    if (!entry.is_object()) throw TypeError("a result entry is not a JSON object");
    std::string kind = kind_text(entry);
    // Skipped before the identifier is read, so a retracted entry with an unusable identifier does
    // not fail the page.
    if (retracted(kind)) continue;
    std::string ident = as_text(member(entry, "source")) + ":" + as_text(member(entry, "id"));
    std::string license;
    // Without the open access mark the licence stays "", even when the entry names one.
    if (member_or(entry, "isOpenAccess", missing()) == "Y")
      license = reusable_license(member_or(entry, "license", missing()));
    const Json& journal =
        member_or(member_or(entry, "journalInfo", empty_object()), "journal", empty_object());
    Json row = {
        {"id", ident},
        {"title", plain(member_or(entry, "title", missing()), 2000)},
        {"date", member_or(entry, "firstPublicationDate", Json(""))},
        {"url", article_url(ident)},
        {"abstract", plain(member_or(entry, "abstractText", missing()))},
        {"kind", kind},
        {"authors", plain(member_or(entry, "authorString", missing()), 12000)},
        {"doi", plain(member_or(entry, "doi", missing()), 300)},
        {"journal", plain(member_or(journal, "title", missing()), 1000)},
        {"license", license},
    };
    Json valid = validated_row(row);
    // A repeated identifier keeps its first place but takes the later content: for A, B, A the map
    // holds A at 0 and B at 1, and the second A overwrites items[0], leaving two rows.
    auto [it, fresh] = position.try_emplace(ident, items.size());
    if (fresh)
      items.push_back(std::move(valid));
    else
      items[it->second] = std::move(valid);
  }

  // An empty page ends the paging whatever cursor the reply carries.
  Json next = result.empty() ? Json("") : member_or(raw, "nextCursorMark", Json(""));
  if (!detail::valid_cursor(next)) throw ValueError(kBadNext);
  // The first page is asked for with "*", so an empty cursor is compared as that. A reply that
  // hands back the same cursor has nothing further, and "" stops the caller from requesting the
  // same page forever.
  if (next == (cursor.empty() ? std::string("*") : cursor)) next = "";
  return Json{{"items", std::move(items)}, {"next", std::move(next)}};
}

}  // namespace velmora::medical_news
