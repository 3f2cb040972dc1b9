#pragma once
// Read-only access to encrypted SQLite (SQLCipher) databases.
//
// Cipher settings: Debian 12's SQLCipher 3.4.1 with its release defaults:
// AES-256-CBC, 1024-byte pages, HMAC-SHA1 per page, 16-byte salt in the file
// header; the raw 32-byte key runs no key derivation. The data-set tool
// writes with the same engine, so both sides agree.
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/cipher/connection.h"

namespace velmora::secure_cipher {

inline constexpr std::size_t KEY_SIZE = 32;

// Opens strictly read-only with the raw key; temp_store in memory, query_only,
// trusted_schema off, ATTACH/DETACH refused. Any failure after the open closes
// the connection before it reaches the caller.
Connection open_encrypted(const std::filesystem::path& path, std::string_view key);

// Creates (or opens for writing) an encrypted database with the raw key, for
// the data-set tool and test fixtures. The program itself never writes one.
Connection create_encrypted(const std::filesystem::path& path, std::string_view key);

// "file:" URI of the resolved absolute path; every byte outside the unreserved
// set and "/" is percent-encoded, so no folder name can add a URI parameter.
std::string file_uri(const std::filesystem::path& path);

}  // namespace velmora::secure_cipher
