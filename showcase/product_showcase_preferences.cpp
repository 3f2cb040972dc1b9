/*
 * Loads the saved ids once, in the constructor, and rewrites the whole file on each successful
 * toggle. A load fault other than a missing file is kept in error_, which toggle tests before
 * anything else.
 */
#include "showcase/product_showcase_preferences.h"

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "showcase/product_showcase.h"

namespace velmora::product_showcase {
namespace {

const char* const kUnreadable = "저장한 제품 목록을 읽지 못했습니다. 기존 파일을 보존했습니다.";

std::set<std::string> read_saved(const std::filesystem::path& path) {
  const Json value = read_json(path, Preferences::MAX_FILE);
  if (!value.is_object() || !json::number_equals(value.value("schema", Json()), 1))
    throw ValueError(kUnreadable);
  const Json& saved = value.contains("saved") ? value["saved"] : Json();
  if (!saved.is_array() || saved.size() > Preferences::MAX_SAVED) throw ValueError(kUnreadable);
  std::set<std::string> ids;
  // One id that identifier() refuses rejects the whole file, while repeated ids simply merge in
  // the set.
  for (const Json& id : saved)
    ids.insert(identifier(id));
  return ids;
}

}  // namespace

std::filesystem::path Preferences::default_path() {
  return app_paths::config() / "product-showcase.json";
}

Preferences::Preferences(std::filesystem::path path) : path_(std::move(path)) {
  try {
    saved_ = read_saved(path_);
  } catch (const OsError& error) {
    // A missing file is the normal first start: an empty set and no error, so toggle may create
    // it.
    if (!error.not_found()) error_ = kUnreadable;
  } catch (const ValueError&) {
    error_ = kUnreadable;
  }
}

bool Preferences::toggle(std::string_view key) {
  if (!error_.empty()) throw ValueError(error_);
  const std::string id = identifier(Json(std::string(key)));
  // The change is made on a copy, and saved_ takes it only after the write has returned.
  std::set<std::string> copy = saved_;
  if (!copy.erase(id)) copy.insert(id);
  if (copy.size() > MAX_SAVED) throw ValueError("관심 제품은 최대 500개까지 저장할 수 있습니다.");
  // A set iterates in code-point order: the file lists the ids sorted.
  atomic_json(path_, Json{{"schema", 1}, {"saved", copy}});
  saved_ = std::move(copy);
  return saved_.contains(id);
}

}  // namespace velmora::product_showcase
