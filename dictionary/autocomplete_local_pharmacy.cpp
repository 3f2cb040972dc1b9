// The pharmacy term search: practice abbreviations, the general search with its
// merge of equal displays, and the common clinical terms.
#include <algorithm>
#include <optional>
#include <regex>

#include "dictionary/autocomplete_local_order.h"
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

// The general search. The statement returns every alias in the prefix range
// joined to its term, with the chosen display and the term's name rank; the
// merge by (display, Korean, English) and the ranking run in C++ (merge_general),
// which is several times cheaper than the engine's GROUP BY and sorters.
// The name rank: 0 for a name equal to A, 1 for a name beginning with A (the
// range test decides most rows without calling substr), else 3.
constexpr std::string_view kGeneralSelect = "SELECT ";
constexpr std::string_view kGeneralColumns = R"( AS shown, t.korean AS korean, t.english AS english,
  t.kind AS kind, t.source AS source,
  CASE WHEN t.ko_fold = ?1 OR t.en_fold = ?1 OR t.display_fold = ?1 THEN 0
       WHEN (t.ko_fold >= ?1 AND t.ko_fold < ?4) OR (t.en_fold >= ?1 AND t.en_fold < ?4)
         OR (t.display_fold >= ?1 AND t.display_fold < ?4) THEN 1
       WHEN substr(t.ko_fold, 1, length(?1)) = ?1 OR substr(t.en_fold, 1, length(?1)) = ?1
         OR substr(t.display_fold, 1, length(?1)) = ?1 THEN 1
       ELSE 3 END AS name_rank,
  (a.normalized = ?1 OR a.normalized = ?2) AS alias_exact
FROM pharmacy_aliases a JOIN pharmacy_terms t ON t.id = a.term_id
)";
// Aliases that begin with A, or with B (A without its spaces); one range when they agree.
constexpr std::string_view kOneRange =
    "WHERE (a.normalized >= ?3 AND a.normalized < ?4) AND (?7 = 'all' OR t.kind = ?7)\n";
constexpr std::string_view kTwoRanges =
    "WHERE ((a.normalized >= ?3 AND a.normalized < ?4) OR (a.normalized >= ?5 AND a.normalized < "
    "?6))"
    " AND (?7 = 'all' OR t.kind = ?7)\n";

const std::string& general_sql(std::string_view language, bool one_range) {
  auto build = [](std::string_view shown, std::string_view where) {
    return std::string(kGeneralSelect) + std::string(shown) + std::string(kGeneralColumns) +
           std::string(where);
  };
  static const std::string sql[3][2] = {
      {build(kShownKo, kTwoRanges), build(kShownKo, kOneRange)},
      {build(kShownEn, kTwoRanges), build(kShownEn, kOneRange)},
      {build(kShownBoth, kTwoRanges), build(kShownBoth, kOneRange)},
  };
  int which = language == "ko" ? 0 : language == "en" ? 1 : 2;
  return sql[which][one_range ? 1 : 0];
}

int kind_rank(const secure_cipher::Value& kind) {
  const auto* text = std::get_if<std::string>(&kind);
  if (!text) return 4;
  if (*text == "product" || *text == "ingredient") return 0;
  if (*text == "pharmacy-term" || *text == "form") return 1;
  if (*text == "quasi") return 2;
  if (*text == "additive") return 3;
  return 4;
}

// One merged row: the terms sharing (display, Korean, English).
struct Group {
  const secure_cipher::Row* first = nullptr;
  std::size_t begin = 0, end = 0;  // its rows in `order`, in the order the rows came
  int practice_exact = 0;
  int match_rank = 3;
  int priority = 4;
  std::optional<long long> length;   // of the display
  std::vector<std::string> sources;  // distinct, in the order the rows came (kept groups only)
  std::vector<std::string> kinds;
};

void add_distinct(std::vector<std::string>& list, const secure_cipher::Value& value) {
  std::optional<std::string> text = concat_text(value);
  if (text && std::find(list.begin(), list.end(), *text) == list.end())
    list.push_back(std::move(*text));
}

int compare_names(const secure_cipher::Row& a, const secure_cipher::Row& b) {
  for (std::size_t column : {0, 1, 2}) {
    int c = compare_values(a[column], b[column]);
    if (c != 0) return c;
  }
  return 0;
}

// Merges the hit rows by (display, Korean, English) and keeps the best take
// groups in the order: practice_exact first, match_rank, priority, length of
// the display, the display; equal keys keep the order of (Korean, English),
// as the grouped statement gave them. Rows are grouped by sorting their
// positions (equal names stay in row order), which needs no allocation per row.
std::vector<Group> merge_general(const std::vector<secure_cipher::Row>& hits, int take) {
  std::vector<std::size_t> order(hits.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    return compare_names(hits[x], hits[y]) < 0;
  });
  std::vector<Group> groups;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const secure_cipher::Row& row = hits[order[i]];
    if (groups.empty() || compare_names(*groups.back().first, row) != 0) {
      groups.emplace_back();
      groups.back().first = &row;
      groups.back().begin = i;
      groups.back().length = sql_length(row[0]);
    }
    Group& group = groups.back();
    group.end = i + 1;
    bool alias_exact = std::get_if<std::int64_t>(&row[6]) && std::get<std::int64_t>(row[6]) != 0;
    int name_rank = static_cast<int>(std::get<std::int64_t>(row[5]));
    group.match_rank = std::min({group.match_rank, name_rank, alias_exact ? 2 : 3});
    group.priority = std::min(group.priority, kind_rank(row[3]));
    const auto* source = std::get_if<std::string>(&row[4]);
    if (alias_exact && source && *source == "Velmora-practice") group.practice_exact = 1;
  }
  auto better = [](const Group& x, const Group& y) {
    if (x.practice_exact != y.practice_exact) return x.practice_exact > y.practice_exact;
    if (x.match_rank != y.match_rank) return x.match_rank < y.match_rank;
    if (x.priority != y.priority) return x.priority < y.priority;
    if (x.length != y.length) return x.length < y.length;  // nothing (NULL) first
    return compare_names(*x.first, *y.first) < 0;
  };
  std::size_t keep = std::min(groups.size(), static_cast<std::size_t>(std::max(take, 0)));
  std::partial_sort(groups.begin(), groups.begin() + static_cast<std::ptrdiff_t>(keep),
                    groups.end(), better);
  groups.resize(keep);
  for (Group& group : groups) {
    for (std::size_t i = group.begin; i < group.end; ++i) {
      add_distinct(group.sources, hits[order[i]][4]);
      add_distinct(group.kinds, hits[order[i]][3]);
    }
  }
  return groups;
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
      a, b, a, a + prefix_end(), b, b + prefix_end(), std::string(mode)};
  std::vector<secure_cipher::Row> hits = db.query(general_sql(language, a == b), params);
  std::vector<Json> rows;
  for (Group& group : merge_general(hits, take)) {
    if (group.kinds.empty()) group.kinds.emplace_back();  // as the joined text "" would split
    std::string labels = category(group.kinds[0]);
    if (group.kinds.size() > 1) labels += "·" + category(group.kinds[1]);
    Json out = Json::object();
    out["display"] = to_json((*group.first)[0]);
    out["korean"] = to_json((*group.first)[1]);
    out["english"] = to_json((*group.first)[2]);
    out["source"] = joined_values(group.sources);
    out["pharmacy"] = true;
    out["category"] = labels;
    rows.push_back(std::move(out));
  }
  if (rows.empty() && mode == "all") return common(db, query, language, take);
  return rows;
}

}  // namespace velmora::autocomplete_local
