// The clinical term search and the display rule shared with the pharmacy search.
#include "dictionary/autocomplete_local_search.h"

#include <algorithm>

#include "dictionary/client_terms.h"
#include "foundation/errors.h"
#include "foundation/text.h"

namespace velmora::autocomplete_local {
namespace {

// The whole search in one statement: the aliases that begin with A or with B
// (A without spaces) as index range scans, once per term, joined to the term
// with its two marks, filtered by language, ranked and cut at take, so no
// more than take rows are ever built. One range when A and B agree.
constexpr std::string_view kHitsTwoRanges = R"(
WITH hits AS (
  SELECT term_id, MAX(normalized = ?1 OR normalized = ?2) AS exact
  FROM clinical_aliases
  WHERE (normalized >= ?3 AND normalized < ?4) OR (normalized >= ?5 AND normalized < ?6)
  GROUP BY term_id
))";
// Picked when the query has no spaces, so both prefixes are the same and the second range would
// add nothing. Parameter numbers match the two-range form, so one parameter list serves both; ?5
// and ?6 are simply not mentioned here.
constexpr std::string_view kHitsOneRange = R"(
WITH hits AS (
  SELECT term_id, MAX(normalized = ?1 OR normalized = ?2) AS exact
  FROM clinical_aliases
  WHERE normalized >= ?3 AND normalized < ?4
  GROUP BY term_id
))";
// Specialty and case matches only move a term up and never exclude one; the language test is the
// only filter. A missing Korean name has a NULL length, which SQLite sorts first, so with 'en' an
// English-only term leads its tier. Ending on t.id keeps the order of otherwise equal terms the
// same from run to run, which matters because LIMIT cuts there.
constexpr std::string_view kRanked = R"(
SELECT t.*, h.exact AS exact,
  EXISTS (SELECT 1 FROM memberships m WHERE m.term_id = t.id AND m.specialty = ?7) AS specialty_match,
  EXISTS (SELECT 1 FROM case_aliases c WHERE c.term_id = t.id AND c.alias = ?8) AS case_match
FROM hits h JOIN clinical_terms t ON t.id = h.term_id
WHERE (?9 = 'ko' AND COALESCE(t.korean, '') <> '')
   OR (?10 = 'en' AND COALESCE(t.english, '') <> '')
   OR (?11 = 'both' AND COALESCE(t.korean, '') <> '' AND COALESCE(t.english, '') <> '')
ORDER BY exact DESC, case_match DESC, t.source = 'Velmora-practice' DESC, specialty_match DESC,
  CASE t.source WHEN 'KCD9' THEN 0 WHEN 'KOSTOM-V7' THEN 1 ELSE 2 END,
  length(t.korean), t.korean, t.id
LIMIT ?12
)";

// Both statements are joined once, on first use, and the returned reference stays valid for the
// rest of the program.
const std::string& clinical_sql(bool one_range) {
  static const std::string sql[2] = {std::string(kHitsTwoRanges) + std::string(kRanked),
                                     std::string(kHitsOneRange) + std::string(kRanked)};
  return sql[one_range ? 1 : 0];
}

}  // namespace

// No code point is higher, so in byte order P plus this character sorts after P followed by
// ordinary text: "ab" and "abz" fall inside the range, "ac" falls outside.
const std::string& prefix_end() {
  static const std::string end = text::from_code_point(U'\U0010FFFF');
  return end;
}

// Removes only the ASCII space: "heart failure" becomes "heartfailure". Other white space stays.
std::string without_spaces(std::string_view normalized_text) {
  std::string out(normalized_text);
  out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
  return out;
}

Json to_json(const secure_cipher::Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
  if (const auto* real = std::get_if<double>(&value)) return *real;
  // Blob bytes go into the JSON unchanged, as a string; only NULL reaches the last return.
  if (const auto* blob = std::get_if<secure_cipher::Blob>(&value)) return blob->bytes;
  return nullptr;
}

// NULL, numbers and blobs all become an empty string, which render treats as a missing name.
std::string text_or_empty(const secure_cipher::Value& value) {
  const auto* text = std::get_if<std::string>(&value);
  return text ? *text : std::string();
}

// With "both", the names "Hypertension" and "고혈압" give "Hypertension (고혈압)". If one is missing,
// the other stands alone.
std::string render(std::string_view ko, std::string_view en, std::string_view original,
                   std::string_view language) {
  auto first = [&](std::string_view a, std::string_view b) {
    return std::string(!a.empty() ? a : !b.empty() ? b : original);
  };
  if (language == "ko") return first(ko, en);
  if (language == "en") return first(en, ko);
  // Comparing normalized forms avoids a display that repeats the same word in brackets; such a
  // pair falls through to the Korean name.
  if (!ko.empty() && !en.empty() && client_terms::normalized(ko) != client_terms::normalized(en))
    return std::string(en) + " (" + std::string(ko) + ")";
  return first(ko, en);
}

std::vector<Json> clinical(secure_cipher::Connection& db, std::string_view query,
                           std::string_view specialty, std::string_view language, int take) {
  std::string a = client_terms::normalized(query);
  std::string b = without_spaces(a);
  std::string lang(language);
  // Order is the binding: the first entry is ?1 and the last is ?12, so an entry can't be moved
  // without renumbering the SQL. ?8 is the query stripped but not normalized, because case_aliases
  // is compared with the text as typed.
  std::vector<secure_cipher::Value> params = {a,
                                              b,
                                              a,
                                              a + prefix_end(),
                                              b,
                                              b + prefix_end(),
                                              std::string(specialty),
                                              text::strip(query),
                                              lang,
                                              lang,
                                              lang,
                                              std::int64_t{take}};
  std::vector<Json> rows;
  // Rows arrive already ranked and cut, and are copied out in that order.
  for (const secure_cipher::Row& row : db.query(clinical_sql(a == b), params)) {
    std::string korean = text_or_empty(row["korean"]);
    std::string english = text_or_empty(row["english"]);
    Json out = Json::object();
    out["id"] = to_json(row["id"]);
    // The SQL filter has already required a name for this language, so no fallback text is passed.
    out["display"] = render(korean, english, "", language);
    out["korean"] = to_json(row["korean"]);
    out["english"] = to_json(row["english"]);
    out["source"] = to_json(row["source"]);
    out["code"] = to_json(row["code"]);
    out["version"] = to_json(row["version"]);
    rows.push_back(std::move(out));
  }
  return rows;
}

}  // namespace velmora::autocomplete_local
