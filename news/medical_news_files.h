#pragma once
// The news module's two file functions: a reader that never takes in more
// than its cap, and a compact writer that replaces a file whole.
#include <cstddef>
#include <filesystem>

#include "foundation/json.h"

namespace velmora::medical_news {

// The parsed JSON value (of any type) of a file of at most `limit` bytes; at
// most limit + 1 bytes are read. OsError when the file cannot be opened or
// read; ValueError "저장 자료 크기를 확인해 주세요." when it is longer; the JSON
// reader's ValueError for bytes that are no UTF-8 JSON text.
Json read_json(const std::filesystem::path& path, std::size_t limit);

// Writes value compactly ("," and ":", no indentation, raw UTF-8, members in
// their order) through a temporary "<name>.<random>.tmp" beside the target,
// flushed to disk and renamed over it; missing folders are made. After a
// failure the old file is intact and no temporary file remains.
void atomic_json(const std::filesystem::path& path, const Json& value);
// The same in two steps: the text atomic_json writes, and writing a text so.
std::string compact_json(const Json& value);
void atomic_text(const std::filesystem::path& path, const std::string& raw);

}  // namespace velmora::medical_news
