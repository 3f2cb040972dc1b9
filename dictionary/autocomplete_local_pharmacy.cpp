// The pharmacy term search: practice abbreviations, the general search with its
// merge of equal displays, and the common clinical terms.
#include <algorithm>
#include <regex>

#include "dictionary/autocomplete_local_search.h"
#include "dictionary/client_terms.h"
#include "foundation/errors.h"
#include "foundation/text.h"

namespace velmora::autocomplete_local {
namespace {

struct Kind {
  std::string_view kind;
  std::string_view label;
};
// _CATEGORIES: the kinds a data set may hold and their labels.
constexpr Kind kCategories[] = {
    {"product", "약품명"},     {"ingredient", "성분명"}, {"pharmacy-term", "약학 용어"},
    {"form", "제형·단위"},     {"quasi", "의약외품"},    {"additive", "첨가제"},
    {"material", "원료·생약"},
};

constexpr std::string_view kPracticeSql = R"(
SELECT DISTINCT t.display AS display, t.korean AS korean, t.english AS english, t.kind AS kind,
  t.source AS source
FROM pharmacy_aliases a JOIN pharmacy_terms t ON t.id = a.term_id
WHERE t.source = 'Velmora-practice' AND (a.normalized = ?1 OR a.normalized = ?2)
  AND (?3 = 'all' OR t.kind = ?3)
LIMIT ?4
)";

// The chosen display, one fixed expression per language; nothing from outside
// is ever spliced into the statement.
constexpr std::string_view kShownKo =
    "CASE WHEN COALESCE(t.korean, '') <> '' THEN t.korean "
    "WHEN COALESCE(t.english, '') <> '' THEN t.english ELSE t.display END";
constexpr std::string_view kShownEn =
    "CASE WHEN COALESCE(t.english, '') <> '' THEN t.english "
    "WHEN COALESCE(t.korean, '') <> '' THEN t.korean ELSE t.display END";
constexpr std::string_view kShownBoth =
    "CASE WHEN COALESCE(t.korean, '') <> '' AND COALESCE(t.english, '') <> '' "
    "AND t.ko_fold IS NOT t.en_fold THEN t.english || ' (' || t.korean || ')' "
    "WHEN COALESCE(t.korean, '') <> '' THEN t.korean "
    "WHEN COALESCE(t.english, '') <> '' THEN t.english ELSE t.display END";

// The general search. Every alias in the prefix range is joined to its term and
// the rows are merged by (display, Korean, English) directly: per group, the
// alias ranks and name ranks give match_rank, the kinds give priority. Sources
// and kinds are joined without DISTINCT (a temporary table per group) and made
// distinct afterwards; no tag holds a comma.
constexpr std::string_view kGeneralSelect = "SELECT ";
constexpr std::string_view kGeneralColumns = R"( AS shown, t.korean AS korean, t.english AS english,
  MIN(min(CASE WHEN t.ko_fold = ?1 OR t.en_fold = ?1 OR t.display_fold = ?1 THEN 0
               WHEN substr(t.ko_fold, 1, length(?1)) = ?1 OR substr(t.en_fold, 1, length(?1)) = ?1
                 OR substr(t.display_fold, 1, length(?1)) = ?1 THEN 1
               ELSE 3 END,
          CASE WHEN a.normalized = ?1 OR a.normalized = ?2 THEN 2 ELSE 3 END)) AS match_rank,
  MIN(CASE t.kind WHEN 'product' THEN 0 WHEN 'ingredient' THEN 0 WHEN 'pharmacy-term' THEN 1
        WHEN 'form' THEN 1 WHEN 'quasi' THEN 2 WHEN 'additive' THEN 3 ELSE 4 END) AS priority,
  MAX(t.source = 'Velmora-practice' AND (a.normalized = ?1 OR a.normalized = ?2)) AS practice_exact,
  group_concat(t.source) AS sources,
  group_concat(t.kind) AS kinds
FROM pharmacy_aliases a JOIN pharmacy_terms t ON t.id = a.term_id
)";
// Aliases that begin with A, or with B (A without its spaces); one range when they agree.
constexpr std::string_view kOneRange =
    "WHERE (a.normalized >= ?3 AND a.normalized < ?4) AND (?7 = 'all' OR t.kind = ?7)\nGROUP BY ";
constexpr std::string_view kTwoRanges =
    "WHERE ((a.normalized >= ?3 AND a.normalized < ?4) OR (a.normalized >= ?5 AND a.normalized < "
    "?6))"
    " AND (?7 = 'all' OR t.kind = ?7)\nGROUP BY ";
constexpr std::string_view kGeneralTail = R"(, t.korean, t.english
ORDER BY practice_exact DESC, match_rank, priority, length(shown), shown
LIMIT ?8
)";

const std::string& general_sql(std::string_view language, bool one_range) {
  auto build = [](std::string_view shown, std::string_view where) {
    return std::string(kGeneralSelect) + std::string(shown) + std::string(kGeneralColumns) +
           std::string(where) + std::string(shown) + std::string(kGeneralTail);
  };
  static const std::string sql[3][2] = {
      {build(kShownKo, kTwoRanges), build(kShownKo, kOneRange)},
      {build(kShownEn, kTwoRanges), build(kShownEn, kOneRange)},
      {build(kShownBoth, kTwoRanges), build(kShownBoth, kOneRange)},
  };
  int which = language == "ko" ? 0 : language == "en" ? 1 : 2;
  return sql[which][one_range ? 1 : 0];
}

// The values of a comma-joined list, each once, in their first order.
std::vector<std::string> distinct_values(const std::string& joined) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = joined.find(',', start);
    std::string value = joined.substr(start, comma - start);
    if (std::find(out.begin(), out.end(), value) == out.end()) out.push_back(std::move(value));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

std::string joined_values(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& value : values)
    out += (out.empty() ? "" : ",") + value;
  return out;
}

std::vector<Json> common(secure_cipher::Connection& db, std::string_view query,
                         std::string_view language, int take) {
  std::vector<Json> rows = clinical(db, query, "internal-medicine", language, take);
  for (Json& row : rows) {
    row["pharmacy"] = true;
    row["category"] = "공통용어";
  }
  return rows;
}

}  // namespace

std::string category(std::string_view kind) {
  for (const Kind& entry : kCategories)
    if (entry.kind == kind) return std::string(entry.label);
  throw KeyError(std::string(kind));
}

std::vector<Json> pharmacy(secure_cipher::Connection& db, std::string_view query,
                           std::string_view language, std::string_view mode, int take) {
  std::string a = client_terms::normalized(query);
  std::string b = without_spaces(a);
  if (mode == "common") return common(db, query, language, take);

  static const std::regex abbreviation("[a-z.]{2,8}");
  if (std::regex_match(a, abbreviation)) {
    std::vector<Json> practice;
    for (const secure_cipher::Row& row :
         db.query(kPracticeSql, {a, b, std::string(mode), std::int64_t{take}})) {
      std::string korean = text_or_empty(row["korean"]);
      std::string english = text_or_empty(row["english"]);
      Json out = Json::object();
      out["display"] = render(korean, english, text_or_empty(row["display"]), language);
      out["korean"] = to_json(row["korean"]);
      out["english"] = to_json(row["english"]);
      out["source"] = to_json(row["source"]);
      out["pharmacy"] = true;
      out["category"] = category(text_or_empty(row["kind"]));
      practice.push_back(std::move(out));
    }
    if (!practice.empty()) return practice;
  }

  std::vector<secure_cipher::Value> params = {
      a, b, a, a + prefix_end(), b, b + prefix_end(), std::string(mode), std::int64_t{take}};
  std::vector<Json> rows;
  for (const secure_cipher::Row& row : db.query(general_sql(language, a == b), params)) {
    std::vector<std::string> kinds = distinct_values(text_or_empty(row["kinds"]));
    std::string labels = category(kinds[0]);
    if (kinds.size() > 1) labels += "·" + category(kinds[1]);
    Json out = Json::object();
    out["display"] = to_json(row["shown"]);
    out["korean"] = to_json(row["korean"]);
    out["english"] = to_json(row["english"]);
    out["source"] = joined_values(distinct_values(text_or_empty(row["sources"])));
    out["pharmacy"] = true;
    out["category"] = labels;
    rows.push_back(std::move(out));
  }
  if (rows.empty() && mode == "all") return common(db, query, language, take);
  return rows;
}

}  // namespace velmora::autocomplete_local
