/*
 * Answers prefix searches over the registered terms of one role. lookup() compares the term file's
 * time and size with the cached index, rebuilds it through build() when they differ, and then
 * takes a range of the sorted keys. Queries, names, codes and excluded words all pass through
 * client_terms::normalized, which is what makes them comparable. The cache and its lock are shared
 * with the store, whose write() drops the index of a file it replaces.
 */
#include "excel/term_lookup.h"

#include <algorithm>
#include <cerrno>
#include <set>

#include "dictionary/client_terms.h"
#include "dictionary/priority_terms.h"
#include "excel/term_state.h"
#include "excel/term_store.h"
#include "foundation/errors.h"
#include "foundation/platform/file_info.h"
#include "foundation/platform/path_text.h"
#include "foundation/text.h"

namespace velmora::excel_terms {
namespace {

using detail::Index;
using detail::IndexRow;

// Gives each entry of an enabled list a row under its name and, when the list has aliases on,
// another under its code. Malformed records throw, so no partial index is returned.
std::shared_ptr<const Index> build(const std::string& role, long long mtime_ns, long long size) {
  auto index = std::make_shared<Index>();
  index->mtime_ns = mtime_ns;
  index->size = size;
  Json document = load(role);
  for (const Json& list : document["lists"]) {
    if (!detail::boolean(list, "enabled")) continue;
    const Json& entries = detail::member(list, "entries");
    if (!entries.is_array()) throw TypeError("entries must be a list");
    const std::string& name = detail::text(list, "name");
    bool aliases = detail::boolean(list, "aliases");
    for (const Json& entry : entries) {
      const std::string& display = detail::text(entry, "display");
      std::string key = client_terms::normalized(display);
      index->rows.push_back({key, display, name});
      if (!aliases) continue;
      const std::string& code = detail::text(entry, "code");
      // An entry without the flag counts as searchable.
      bool searchable =
          !entry.contains("code_searchable") || detail::boolean(entry, "code_searchable");
      if (code.empty() || !searchable) continue;
      std::string code_key = client_terms::normalized(code);
      // Equal keys would only add the same row twice.
      if (code_key != key) index->rows.push_back({code_key, display, name});
    }
  }
  // Sorts by key, then display, then list. keys is copied afterwards so that keys[i] belongs to
  // rows[i]; lookup() converts positions between the two.
  std::sort(index->rows.begin(), index->rows.end());
  index->keys.reserve(index->rows.size());
  for (const IndexRow& row : index->rows)
    index->keys.push_back(row.key);
  return index;
}

std::set<std::string> excluded_of(const Json& settings) {
  std::set<std::string> out;
  if (!settings.contains("excluded")) return out;
  const Json& words = settings["excluded"];
  if (!words.is_array()) throw TypeError("excluded must be a list");
  for (const Json& word : words) {
    if (!word.is_string()) throw TypeError("excluded words must be text");
    out.insert(client_terms::normalized(word.get_ref<const std::string&>()));
  }
  return out;
}

}  // namespace

std::vector<Json> lookup(std::string_view query, const Json& settings, int limit) {
  std::string wanted = client_terms::normalized(query);
  // An empty prefix would match every key.
  if (wanted.empty()) return {};
  std::string role = "physician";
  if (settings.is_object() && settings.contains("role")) {
    if (!settings["role"].is_string()) throw ValueError("직업을 확인하세요.");
    role = settings["role"].get<std::string>();
  }
  std::filesystem::path path = location(role);

  detail::State& s = detail::state();
  // Held to the end, so write() cannot replace the file or drop the index between the check and
  // the use.
  std::lock_guard guard(s.lock);
  platform::FileInfo info;
  try {
    info = platform::file_info(path);
  } catch (const OsError& error) {
    // No file means nothing registered yet; other failures are passed on.
    if (error.errno_value() == ENOENT || error.errno_value() == ENOTDIR) return {};
    throw;
  }
  long long mtime_ns = info.modified_ns;
  long long size = static_cast<long long>(info.size);
  auto& cached = s.cache[platform::path_text(path)];
  if (!cached || cached->mtime_ns != mtime_ns || cached->size != size) {
    // The index carries the time and size taken before loading. If another program replaces the
    // file in between, the next lookup sees a difference and builds again.
    auto fresh = build(role, mtime_ns, size);  // a failed build keeps the old index
    cached = std::move(fresh);
  }
  std::shared_ptr<const Index> index = cached;
  std::set<std::string> excluded =
      settings.is_object() ? excluded_of(settings) : std::set<std::string>();

  // Upper bound of the prefix range: the highest code point sorts after any other continuation.
  // For "ab" the range takes in "ab" and "abz" but not "ac".
  const std::string end = wanted + text::from_code_point(U'\U0010FFFF');
  auto first = std::lower_bound(index->keys.begin(), index->keys.end(), wanted);
  auto last = std::upper_bound(first, index->keys.end(), end);
  std::vector<Json> out;
  std::set<std::string> taken;
  // A negative limit counts as 0. Rows passed over below do not use up the limit.
  for (auto it = first; it != last && out.size() < static_cast<std::size_t>(std::max(limit, 0));
       ++it) {
    const IndexRow& row = index->rows[static_cast<std::size_t>(it - index->keys.begin())];
    std::string normal = client_terms::normalized(row.display);
    // A term matched by both name and code, or present in several lists, appears once, from its
    // first row in sort order. An excluded word hides a term by its name, or just the rows whose
    // key it equals, such as a code.
    if (taken.count(normal) || excluded.count(normal) || excluded.count(row.key)) continue;
    taken.insert(normal);
    out.push_back(Json{{"display", row.display},
                       {"source", "내 엑셀 · " + row.list},
                       {"priority_term", true},
                       {"category", "등록 용어"}});
  }
  return out;
}

void install_provider() {
  priority_terms::set_excel_provider([](const std::string& query, const Json& settings, int limit) {
    return lookup(query, settings, limit);
  });
}

}  // namespace velmora::excel_terms
