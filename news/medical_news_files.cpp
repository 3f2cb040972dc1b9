/*
 * Gives the news module's files one size check and one layout. atomic_json passes the text from
 * compact_json to atomic_text, which leaves the replacement to secure_crypto::atomic_write.
 */
#include "news/medical_news_files.h"

#include "foundation/json_file.h"
#include "foundation/secure_crypto.h"

namespace velmora::medical_news {

Json read_json(const std::filesystem::path& path, std::size_t limit) {
  json::FileReadOptions options;
  options.maximum = limit;
  // The reader's message for an oversized file, worded for the user.
  options.too_large = "저장 자료 크기를 확인해 주세요.";
  return json::read_file(path, options);
}

std::string compact_json(const Json& value) {
  return json::dump(value, {.indent = -1, .item_separator = ",", .key_separator = ":"});
}

void atomic_text(const std::filesystem::path& path, const std::string& raw) {
  secure_crypto::atomic_write(path, raw);
}

void atomic_json(const std::filesystem::path& path, const Json& value) {
  // Written out first: a value the writer refuses leaves no file behind.
  atomic_text(path, compact_json(value));
}

}  // namespace velmora::medical_news
