/*
 * Checks one page of a server list: six counters, the page position and the optional rows, where
 * each failed check raises KnowledgeError with the sentence of its group.
 */
#include "knowledge/knowledge_client_pages.h"

#include "foundation/errors.h"

namespace velmora::knowledge_client {
namespace {

const char* const kForm = "서버 목록 형식을 확인하지 못했습니다.";
const char* const kPage = "서버 쪽 번호를 확인하지 못했습니다.";
const char* const kSize = "서버 목록 크기를 확인하지 못했습니다.";

// A JSON integer of 0 or more that fits the counter type.
bool count(const Json& value, std::int64_t& out) {
  if (!json::is_integer(value)) return false;
  if (value.is_number_unsigned()) {
    // A larger value would turn negative in the cast, so it is refused first.
    if (value.get<std::uint64_t>() > std::uint64_t(INT64_MAX)) return false;
    out = std::int64_t(value.get<std::uint64_t>());
    return true;
  }
  out = value.get<std::int64_t>();
  return out >= 0;
}

}  // namespace

const Json& page_result(const Json& value, std::int64_t size) {
  if (!value.is_object()) throw KnowledgeError(kForm);
  std::int64_t numbers[6];
  const char* names[6] = {"page", "pages", "total", "start", "end", "page_size"};
  for (int i = 0; i < 6; ++i) {
    auto it = value.find(names[i]);
    if (it == value.end() || !count(*it, numbers[i])) throw KnowledgeError(kForm);
  }
  std::int64_t page = numbers[0], pages = numbers[1], page_size = numbers[5];
  // Pages count from 0: with pages 3, page 2 is the last and 3 is refused. An empty list must
  // still report pages 1.
  if (page_size != size || pages < 1 || page >= pages) throw KnowledgeError(kPage);
  if (auto rows = value.find("rows"); rows != value.end()) {
    if (!rows->is_array() || std::int64_t(rows->size()) > size) throw KnowledgeError(kSize);
    for (const Json& row : *rows)
      if (!row.is_object()) throw KnowledgeError(kSize);
  }
  // This is the argument itself, so the reference lasts only as long as the caller's value.
  return value;
}

}  // namespace velmora::knowledge_client
