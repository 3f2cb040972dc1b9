#pragma once
// SQLite's own value order and length(), so that the searches can rank their
// hits in C++ exactly as an ORDER BY over the same columns would.
#include <optional>
#include <string>

#include "foundation/cipher/connection.h"

namespace velmora::autocomplete_local {

// <0, 0, >0 as SQLite orders two values: NULL, then numbers, then text
// (byte order, that is code-point order for UTF-8), then blobs.
int compare_values(const secure_cipher::Value& a, const secure_cipher::Value& b);

// SQLite's length(): characters before the first NUL for text, bytes for a
// blob, the digits of a number; nothing for NULL (which sorts first).
std::optional<long long> sql_length(const secure_cipher::Value& value);

// The text that group_concat() would append for a value; nothing for NULL.
std::optional<std::string> concat_text(const secure_cipher::Value& value);

}  // namespace velmora::autocomplete_local
