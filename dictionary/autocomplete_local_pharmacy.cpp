// The pharmacy term search: practice abbreviations, the general search with its
// merge of equal displays, and the common clinical terms.
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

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

// The general search in one statement, assembled from three fixed pieces
// with the chosen display inserted in the select list and the GROUP BY: every
// alias that begins with A or with B (A without its spaces) with its alias
// rank (2 exact, 3 prefix), joined to its term of the kind asked for, merged
// by (display, Korean, English), ranked and cut at take. The name rank: 0 for
// a name equal to A, 1 for a name beginning with A (the range test decides
// most rows without calling substr), else 3. The sources and kinds come in
// the order of the rows; a term's second alias repeats them (see distinct).
constexpr std::string_view kHitsTwoRanges = R"(
WITH hits AS (
  SELECT term_id, CASE WHEN normalized = ?1 OR normalized = ?2 THEN 2 ELSE 3 END AS alias_rank
  FROM pharmacy_aliases
  WHERE (normalized >= ?3 AND normalized < ?4) OR (normalized >= ?5 AND normalized < ?6)
)
SELECT )";
constexpr std::string_view kHitsOneRange = R"(
WITH hits AS (
  SELECT term_id, CASE WHEN normalized = ?1 OR normalized = ?2 THEN 2 ELSE 3 END AS alias_rank
  FROM pharmacy_aliases
  WHERE normalized >= ?3 AND normalized < ?4
)
SELECT )";
constexpr std::string_view kMerged = R"( AS shown, t.korean AS korean, t.english AS english,
  MAX(CASE WHEN t.source = 'Velmora-practice' AND h.alias_rank = 2 THEN 1 ELSE 0 END)
    AS practice_exact,
  MIN(MIN(h.alias_rank,
      CASE WHEN t.ko_fold = ?1 OR t.en_fold = ?1 OR t.display_fold = ?1 THEN 0
           WHEN (t.ko_fold >= ?1 AND t.ko_fold < ?4) OR (t.en_fold >= ?1 AND t.en_fold < ?4)
             OR (t.display_fold >= ?1 AND t.display_fold < ?4) THEN 1
           WHEN substr(t.ko_fold, 1, length(?1)) = ?1 OR substr(t.en_fold, 1, length(?1)) = ?1
             OR substr(t.display_fold, 1, length(?1)) = ?1 THEN 1
           ELSE 3 END)) AS match_rank,
  MIN(CASE WHEN t.kind IN ('product', 'ingredient') THEN 0
           WHEN t.kind IN ('pharmacy-term', 'form') THEN 1
           WHEN t.kind = 'quasi' THEN 2 WHEN t.kind = 'additive' THEN 3 ELSE 4 END) AS priority,
  group_concat(t.source) AS sources, group_concat(t.kind) AS kinds
FROM hits h JOIN pharmacy_terms t ON t.id = h.term_id
WHERE ?7 = 'all' OR t.kind = ?7
GROUP BY )";
constexpr std::string_view kOrder = R"(, t.korean, t.english
ORDER BY practice_exact DESC, match_rank, priority, length(shown), shown, korean, english
LIMIT ?8
)";

const std::string& general_sql(std::string_view language, bool one_range) {
  auto build = [](std::string_view shown, std::string_view hits) {
    return std::string(hits) + std::string(shown) + std::string(kMerged) + std::string(shown) +
           std::string(kOrder);
  };
  static const std::string sql[3][2] = {
      {build(kShownKo, kHitsTwoRanges), build(kShownKo, kHitsOneRange)},
      {build(kShownEn, kHitsTwoRanges), build(kShownEn, kHitsOneRange)},
      {build(kShownBoth, kHitsTwoRanges), build(kShownBoth, kHitsOneRange)},
  };
  int which = language == "ko" ? 0 : language == "en" ? 1 : 2;
  return sql[which][one_range ? 1 : 0];
}

// The distinct values of a joined list, in their first order.
std::vector<std::string> distinct(std::string_view joined) {
  std::vector<std::string> values;
  if (joined.empty()) return values;
  for (;;) {
    const std::size_t comma = joined.find(',');
    std::string value(joined.substr(0, comma));
    if (std::find(values.begin(), values.end(), value) == values.end())
      values.push_back(std::move(value));
    if (comma == std::string_view::npos) break;
    joined.remove_prefix(comma + 1);
  }
  return values;
}

std::string joined(const std::vector<std::string>& values) {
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
    std::vector<std::string> kinds = distinct(text_or_empty(row["kinds"]));
    if (kinds.empty()) kinds.emplace_back();  // as the empty joined text would split
    std::string labels = category(kinds[0]);
    if (kinds.size() > 1) labels += "·" + category(kinds[1]);
    Json out = Json::object();
    out["display"] = to_json(row["shown"]);
    out["korean"] = to_json(row["korean"]);
    out["english"] = to_json(row["english"]);
    out["source"] = joined(distinct(text_or_empty(row["sources"])));
    out["pharmacy"] = true;
    out["category"] = labels;
    rows.push_back(std::move(out));
  }
  if (rows.empty() && mode == "all") return common(db, query, language, take);
  return rows;
}

}  // namespace velmora::autocomplete_local
