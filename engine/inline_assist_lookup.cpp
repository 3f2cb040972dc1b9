// Candidate lookup: the priority list and imported lists, the personal
// phrases, then the local dictionary, merged unique by normalised display.
#include <algorithm>
#include <set>

#include "dictionary/autocomplete_local.h"
#include "dictionary/client_terms.h"
#include "dictionary/priority_terms.h"
#include "engine/inline_assist.h"
#include "engine/input_policy/input_policy.h"
#include "foundation/errors.h"
#include "phrases/personal_phrases.h"

namespace velmora::inline_assist {
namespace {

// merge stops at this many rows, and lookup_with compares against it to decide whether the
// dictionary is still worth asking.
constexpr std::size_t LIMIT = 10;
constexpr const char* OPERATOR_SOURCE = "운영자 지정 우선 용어";
constexpr const char* DICTIONARY_LABEL = "PC 자동완성 사전";

// Hands back a reference, so a found value lives only as long as the settings do; the fallback is
// static and therefore outlives the call. The value is not checked to be a list.
const Json& member_or_empty_list(const Json& settings, const char* key) {
  static const Json empty = Json::array();
  if (!settings.is_object()) return empty;
  auto found = settings.find(key);
  return found == settings.end() ? empty : *found;
}

// Walks the lists in order; the first row of each normalised display wins.
std::vector<Json> merge(std::initializer_list<const std::vector<Json>*> lists) {
  std::vector<Json> merged;
  std::set<std::string> seen;
  for (const auto* list : lists) {
    for (const Json& row : *list) {
      // insert reports false for a display already taken, so the row from the earlier list stays.
      // Rows without a usable display all share the key of the empty text, so at most one of them
      // gets through.
      if (!seen.insert(client_terms::normalized(display_of(row))).second) continue;
      merged.push_back(row);
      if (merged.size() >= LIMIT) return merged;
    }
  }
  return merged;
}

bool from_operator(const Json& row) {
  auto found = row.find("source");
  return found != row.end() && found->is_string() && found->get<std::string>() == OPERATOR_SOURCE;
}

}  // namespace

// A row that is not an object, or whose display is absent or not a string, yields the empty text
// instead of an error.
std::string display_of(const Json& row) {
  if (!row.is_object()) return "";
  auto found = row.find("display");
  return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
}

LookupSources LookupSources::standard() {
  LookupSources sources;
  sources.priority = [](const std::string& query, const Json& settings) {
    return priority_terms::lookup(query, settings);
  };
  sources.phrases = [](const std::string& query, const Json& phrases, const Json& excluded) {
    Json rows = personal_phrases::search(query, phrases, excluded);
    return std::vector<Json>(rows.begin(), rows.end());
  };
  sources.dictionary = [](const std::string& query, const Json& settings) {
    return autocomplete_local::lookup(query, settings);
  };
  sources.source_mode = [](const Json& settings) { return priority_terms::source_mode(settings); };
  return sources;
}

LookupResult Inline::lookup(const std::string& query, const std::string& /*context*/,
                            const Json& settings) {
  static const LookupSources sources = LookupSources::standard();
  return lookup_with(sources, query, settings);
}

LookupResult Inline::lookup_with(const LookupSources& sources, const std::string& query,
                                 const Json& settings) {
  if (!input_policy::textual_query(query)) return {};
  std::vector<Json> priority = sources.priority(query, settings);
  std::vector<Json> phrases = sources.phrases(query, member_or_empty_list(settings, "phrases"),
                                              member_or_empty_list(settings, "excluded"));
  // all_of is true for an empty list, so without the emptiness test a query with no priority rows
  // would never reach the dictionary.
  bool operator_only =
      !priority.empty() && std::all_of(priority.begin(), priority.end(), from_operator);
  if (sources.source_mode(settings) == "excel" || operator_only) {
    return {merge({&priority, &phrases}), {}};
  }
  // Merging keeps list order, so once these two lists fill the limit the dictionary could add
  // nothing. With 4 priority rows and 7 phrases sharing one display, 10 unique rows remain and the
  // dictionary is not asked.
  std::vector<Json> first = merge({&priority, &phrases});
  if (first.size() >= LIMIT) return {first, {}};
  // Works on a copy, so the caller's settings keep their own pharmacy_mode.
  Json dictionary_settings = settings.is_object() ? settings : Json::object();
  dictionary_settings["pharmacy_mode"] = "all";
  std::vector<Json> dictionary;
  std::vector<std::string> errors;
  try {
    // These three failures leave the dictionary list empty and report its label; the priority rows
    // and phrases are still returned. Other exceptions go on to the caller.
    dictionary = sources.dictionary(query, dictionary_settings);
  } catch (const OsError&) {
    errors.push_back(DICTIONARY_LABEL);
  } catch (const ValueError&) {
    errors.push_back(DICTIONARY_LABEL);
  } catch (const DatabaseError&) {
    errors.push_back(DICTIONARY_LABEL);
  }
  return {merge({&priority, &phrases, &dictionary}), errors};
}

std::shared_ptr<LookupJob> Inline::submit_lookup(const std::string& query,
                                                 const std::string& context, const Json& settings) {
  // Here the lookup runs on the calling thread and the job is already complete on return, so the
  // waker is not used.
  if (input_policy::textual_query(query) && priority_terms::source_mode(settings) == "excel") {
    return LookupJob::completed(lookup_(query, context, settings));
  }
  // The job captures copies of the function, the texts and the settings, not this object, so it
  // does not depend on the object's lifetime.
  LookupFunction lookup = lookup_;
  // A finished lookup wakes the engine, so its rows show when they arrive.
  std::function<void()> finished;
  if (waker_) finished = [waker = waker_] { waker->wake(); };
  return executor_->submit(
      [lookup, query, context, settings] { return lookup(query, context, settings); },
      std::move(finished));
}

}  // namespace velmora::inline_assist
