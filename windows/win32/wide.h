#pragma once
// UTF-16 text at the platform boundary, and the Windows command-line rules.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "windows/win32/types.h"

namespace win32 {

// UTF-8 to UTF-16; malformed input becomes U+FFFD.
std::u16string widen(std::string_view utf8);
// UTF-16 to UTF-8; an unpaired surrogate fails with a ValueError.
std::string narrow(std::u16string_view utf16);
// The text of a NUL-terminated buffer of at most capacity units.
std::u16string from_buffer(const WCHAR* buffer, std::size_t capacity);
// Null-safe length of a NUL-terminated wide text.
std::size_t wide_length(LPCWSTR text);

// Joins arguments into one command line that CommandLineToArgvW splits back
// into the same arguments (the rules of the Microsoft C runtime).
std::u16string command_line(const std::vector<std::u16string>& arguments);
// Splits a command line the way CommandLineToArgvW does.
std::vector<std::u16string> split_command_line(std::u16string_view line);

}  // namespace win32
