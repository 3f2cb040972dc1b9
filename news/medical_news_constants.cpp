/*
 * Builds both default paths below the configuration folder on each call, so they follow what
 * app_paths::config() returns.
 */
#include "news/medical_news_constants.h"

#include "foundation/app_paths.h"

namespace velmora::medical_news {

std::filesystem::path PREFERENCES() {
  return app_paths::config() / "medical-news.json";
}

std::filesystem::path CACHE() {
  return app_paths::config() / "cache" / "medical-news";
}

}  // namespace velmora::medical_news
