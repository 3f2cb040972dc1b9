#pragma once
// The news page's remembered filter per role and its saved articles, in
// "medical-news.json". A file that cannot be read or fails a check is never
// written again through this object: it keeps the damage sentence, shows the
// default record and refuses every save.
#include <filesystem>
#include <string>

#include "foundation/json.h"
#include "news/medical_news_constants.h"

namespace velmora::medical_news {

class Preferences {
 public:
  // Reads and checks the file at once; never fails because of its state.
  explicit Preferences(std::filesystem::path path = PREFERENCES());

  const std::filesystem::path& path() const { return path_; }
  // {version 1, filters {role: filter}, saved {id: NewsArticle}}; replaced
  // only together with the file.
  const Json& value() const { return value_; }
  // "" or the damage sentence.
  const std::string& error() const { return error_; }

  // Writes the whole record as it is and adopts it. ValueError with the
  // damage sentence while error() is set, and ValueError when the written
  // record would be longer than PREFERENCES_CAP (nothing written either
  // time); OsError when the write fails (file and value unchanged).
  void save(Json value);
  // Stores conditions(options) for "physician" or "pharmacist"; ValueError
  // "사용 모드를 확인하세요." for another role, else conditions' own error.
  void set_filters(const std::string& role, const Json& options);
  // Saves a validated article that was not saved, unsaves one that was (by
  // its id). ValueError past 200 saved articles.
  void toggle(const Json& row);

 private:
  std::filesystem::path path_;
  Json value_;
  std::string error_;
};

// The largest preferences file read, in bytes.
inline constexpr std::size_t PREFERENCES_CAP = 20971520;
// The most articles saved at once.
inline constexpr std::size_t MAX_SAVED = 200;

}  // namespace velmora::medical_news
