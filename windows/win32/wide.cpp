/*
 * Converts text between UTF-8 and UTF-16, reads zero-terminated wide strings, and joins or splits
 * Windows command lines. The functions share no state and return fresh values. Joining and
 * splitting follow the same backslash and quote rules, so arguments after the first come back
 * unchanged from a round trip. The first entry is split by a simpler rule, as a program name.
 */
#include "windows/win32/wide.h"

#include <cstdint>

#include "foundation/errors.h"
#include "foundation/utf8.h"

namespace win32 {

std::u16string widen(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (char32_t c : velmora::text::to_u32(utf8)) {
    // Code points above 0xFFFF need a surrogate pair: the offset from 0x10000 has 20 bits, the
    // upper ten go into the first unit and the lower ten into the second.
    if (c > 0xFFFF) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string narrow(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= utf16.size() || utf16[i + 1] < 0xDC00 || utf16[i + 1] > 0xDFFF)
        throw velmora::ValueError("UTF-16 text holds an unpaired surrogate");
      // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra increment skips
      // the second half, which would otherwise throw as unpaired.
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      throw velmora::ValueError("UTF-16 text holds an unpaired surrogate");
    }
    out += velmora::text::from_code_point(c);
  }
  return out;
}

// Stops at the first zero or at capacity, so a completely filled buffer needs no terminator.
std::u16string from_buffer(const WCHAR* buffer, std::size_t capacity) {
  if (buffer == nullptr) return {};
  std::size_t n = 0;
  while (n < capacity && buffer[n] != 0)
    ++n;
  return std::u16string(buffer, n);
}

std::size_t wide_length(LPCWSTR text) {
  if (text == nullptr) return 0;
  std::size_t n = 0;
  while (text[n] != 0)
    ++n;
  return n;
}

std::u16string command_line(const std::vector<std::u16string>& arguments) {
  std::u16string line;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::u16string& argument = arguments[index];
    if (index > 0) line += u' ';
    // An empty argument must be written as "" or it would vanish between the blanks.
    bool quote = argument.empty() || argument.find_first_of(u" \t") != std::u16string::npos;
    if (quote) line += u'"';
    // Backslashes are held back until the next character shows whether they precede a quote and
    // need doubling.
    std::size_t backslashes = 0;
    for (char16_t c : argument) {
      if (c == u'\\') {
        ++backslashes;
        continue;
      }
      if (c == u'"') {
        // One backslash before a quote becomes three: two stand for the backslash, the third
        // escapes the quote.
        line.append(backslashes * 2 + 1, u'\\');
        line += u'"';
      } else {
        line.append(backslashes, u'\\');
        line += c;
      }
      backslashes = 0;
    }
    // Backslashes before the closing quote are doubled so it stays a quote.
    line.append(quote ? backslashes * 2 : backslashes, u'\\');
    if (quote) line += u'"';
  }
  return line;
}

std::vector<std::u16string> split_command_line(std::u16string_view line) {
  std::vector<std::u16string> arguments;
  std::size_t i = 0;
  // The program name: up to the next blank, or quoted without escapes.
  if (i < line.size()) {
    std::u16string program;
    if (line[i] == u'"') {
      ++i;
      while (i < line.size() && line[i] != u'"')
        program += line[i++];
      if (i < line.size()) ++i;
    } else {
      while (i < line.size() && line[i] != u' ' && line[i] != u'\t')
        program += line[i++];
    }
    arguments.push_back(program);
  }
  while (true) {
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
      ++i;
    if (i >= line.size()) break;
    std::u16string argument;
    bool quoted = false;
    while (i < line.size()) {
      char16_t c = line[i];
      if (!quoted && (c == u' ' || c == u'\t')) break;
      if (c == u'\\') {
        std::size_t backslashes = 0;
        while (i < line.size() && line[i] == u'\\')
          ++backslashes, ++i;
        if (i < line.size() && line[i] == u'"') {
          // Three backslashes and a quote yield one backslash and a literal quote. After an even
          // count the quote stays unread, and the next pass takes it as a delimiter.
          argument.append(backslashes / 2, u'\\');
          if (backslashes % 2 == 1) {
            argument += u'"';
            ++i;
          }
        } else {
          argument.append(backslashes, u'\\');
        }
        continue;
      }
      if (c == u'"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
          argument += u'"';  // "" inside quotes is a literal quote
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      argument += c;
      ++i;
    }
    arguments.push_back(argument);
  }
  return arguments;
}

}  // namespace win32
