// The clinical term search and the display rule shared with the pharmacy search.
#include "dictionary/autocomplete_local_search.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "dictionary/autocomplete_local_order.h"
#include "dictionary/autocomplete_store.h"
#include "dictionary/client_terms.h"
#include "foundation/errors.h"
#include "foundation/text.h"

namespace velmora::autocomplete_local {
namespace {

// Every alias that begins with A or with B (A without spaces), as index range
// scans, joined to its term with the two marks; one range when A and B agree.
// Grouping the aliases per term and the ranking run in C++ (rank_clinical):
// the engine's GROUP BY and ORDER BY sorters cost several times the scan.
constexpr std::string_view kClinicalSelect = R"(
SELECT t.*, (a.normalized = ?1 OR a.normalized = ?2) AS exact,
  EXISTS (SELECT 1 FROM memberships m WHERE m.term_id = t.id AND m.specialty = ?7) AS specialty_match,
  EXISTS (SELECT 1 FROM case_aliases c WHERE c.term_id = t.id AND c.alias = ?8) AS case_match
FROM clinical_aliases a JOIN clinical_terms t ON t.id = a.term_id
)";
// The same without the specialty mark, for the thread's own connection, which
// keeps the specialty's members in memory (autocomplete_store::specialty_terms).
constexpr std::string_view kClinicalSelectKnownMembers = R"(
SELECT t.*, (a.normalized = ?1 OR a.normalized = ?2) AS exact, 0 AS specialty_match,
  EXISTS (SELECT 1 FROM case_aliases c WHERE c.term_id = t.id AND c.alias = ?8) AS case_match
FROM clinical_aliases a JOIN clinical_terms t ON t.id = a.term_id
)";
constexpr std::string_view kTwoRanges =
    "WHERE ((a.normalized >= ?3 AND a.normalized < ?4) OR (a.normalized >= ?5 AND a.normalized < "
    "?6))";
constexpr std::string_view kOneRange = "WHERE (a.normalized >= ?3 AND a.normalized < ?4)";
constexpr std::string_view kLanguageFilter = R"(
  AND ((?9 = 'ko' AND COALESCE(t.korean, '') <> '')
   OR (?10 = 'en' AND COALESCE(t.english, '') <> '')
   OR (?11 = 'both' AND COALESCE(t.korean, '') <> '' AND COALESCE(t.english, '') <> ''))
)";

const std::string& clinical_sql(bool one_range, bool known_members) {
  auto build = [](std::string_view select, std::string_view where) {
    return std::string(select) + std::string(where) + std::string(kLanguageFilter);
  };
  static const std::string sql[2][2] = {
      {build(kClinicalSelect, kTwoRanges), build(kClinicalSelect, kOneRange)},
      {build(kClinicalSelectKnownMembers, kTwoRanges),
       build(kClinicalSelectKnownMembers, kOneRange)},
  };
  return sql[known_members ? 1 : 0][one_range ? 1 : 0];
}

std::size_t column(const secure_cipher::Row& row, std::string_view name) {
  const std::vector<std::string>& names = row.names();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return i;
  throw KeyError(std::string(name));
}

std::int64_t flag(const secure_cipher::Value& value) {
  const auto* number = std::get_if<std::int64_t>(&value);
  return number ? *number : 0;
}

// One found term and its ranking keys.
struct Found {
  const secure_cipher::Row* row = nullptr;
  std::int64_t id = 0;
  std::int64_t exact = 0;
  std::int64_t case_match = 0;
  int practice = 0;  // 1 for the practice vocabulary, 0 for another source, -1 for none
  std::int64_t specialty_match = 0;
  int source_rank = 2;
  std::optional<long long> korean_length;
};

// The terms behind the alias rows, once each (exact when any of its aliases
// equals A or B), best first, at most take of them: exact, case mark, practice
// vocabulary, specialty, source rank, length of the Korean name, Korean name, id.
std::vector<Found> rank_clinical(const std::vector<secure_cipher::Row>& hits,
                                 const std::vector<std::int64_t>* members, int take) {
  std::vector<Found> found;
  if (hits.empty()) return found;
  const secure_cipher::Row& first = hits.front();
  std::size_t id_at = column(first, "id"), korean_at = column(first, "korean"),
              source_at = column(first, "source"), exact_at = column(first, "exact"),
              specialty_at = column(first, "specialty_match"),
              case_at = column(first, "case_match");
  std::unordered_map<std::int64_t, std::size_t> index;
  for (const secure_cipher::Row& row : hits) {
    std::int64_t id = flag(row[id_at]);
    auto [at, added] = index.emplace(id, found.size());
    if (!added) {
      found[at->second].exact = std::max(found[at->second].exact, flag(row[exact_at]));
      continue;
    }
    Found term;
    term.row = &row;
    term.id = id;
    term.exact = flag(row[exact_at]);
    term.case_match = flag(row[case_at]);
    term.specialty_match = members ? std::binary_search(members->begin(), members->end(), id)
                                   : flag(row[specialty_at]);
    const secure_cipher::Value& source = row[source_at];
    const auto* source_text = std::get_if<std::string>(&source);
    term.practice = std::holds_alternative<secure_cipher::Null>(source)
                        ? -1
                        : (source_text && *source_text == "Velmora-practice" ? 1 : 0);
    term.source_rank = !source_text                  ? 2
                       : *source_text == "KCD9"      ? 0
                       : *source_text == "KOSTOM-V7" ? 1
                                                     : 2;
    term.korean_length = sql_length(row[korean_at]);
    found.push_back(term);
  }
  auto better = [korean_at](const Found& x, const Found& y) {
    if (x.exact != y.exact) return x.exact > y.exact;
    if (x.case_match != y.case_match) return x.case_match > y.case_match;
    if (x.practice != y.practice) return x.practice > y.practice;
    if (x.specialty_match != y.specialty_match) return x.specialty_match > y.specialty_match;
    if (x.source_rank != y.source_rank) return x.source_rank < y.source_rank;
    if (x.korean_length != y.korean_length) return x.korean_length < y.korean_length;
    int c = compare_values((*x.row)[korean_at], (*y.row)[korean_at]);
    if (c != 0) return c < 0;
    return x.id < y.id;
  };
  std::size_t keep = std::min(found.size(), static_cast<std::size_t>(std::max(take, 0)));
  std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(keep), found.end(),
                    better);
  found.resize(keep);
  return found;
}

}  // namespace

const std::string& prefix_end() {
  static const std::string end = text::from_code_point(U'\U0010FFFF');
  return end;
}

std::string without_spaces(std::string_view normalized_text) {
  std::string out(normalized_text);
  out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
  return out;
}

Json to_json(const secure_cipher::Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
  if (const auto* real = std::get_if<double>(&value)) return *real;
  if (const auto* blob = std::get_if<secure_cipher::Blob>(&value)) return blob->bytes;
  return nullptr;
}

std::string text_or_empty(const secure_cipher::Value& value) {
  const auto* text = std::get_if<std::string>(&value);
  return text ? *text : std::string();
}

std::string render(std::string_view ko, std::string_view en, std::string_view original,
                   std::string_view language) {
  auto first = [&](std::string_view a, std::string_view b) {
    return std::string(!a.empty() ? a : !b.empty() ? b : original);
  };
  if (language == "ko") return first(ko, en);
  if (language == "en") return first(en, ko);
  if (!ko.empty() && !en.empty() && client_terms::normalized(ko) != client_terms::normalized(en))
    return std::string(en) + " (" + std::string(ko) + ")";
  return first(ko, en);
}

std::vector<Json> clinical(secure_cipher::Connection& db, std::string_view query,
                           std::string_view specialty, std::string_view language, int take) {
  std::string a = client_terms::normalized(query);
  std::string b = without_spaces(a);
  std::string lang(language);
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
                                              lang};
  const std::vector<std::int64_t>* members =
      autocomplete_store::specialty_terms(db, std::string(specialty));
  std::vector<secure_cipher::Row> hits = db.query(clinical_sql(a == b, members != nullptr), params);
  std::vector<Json> rows;
  for (const Found& term : rank_clinical(hits, members, take)) {
    const secure_cipher::Row& row = *term.row;
    std::string korean = text_or_empty(row["korean"]);
    std::string english = text_or_empty(row["english"]);
    Json out = Json::object();
    out["id"] = to_json(row["id"]);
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
