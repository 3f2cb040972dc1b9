// The Windows command-line rules: any line splits without fault, and the line
// built from a list of arguments splits back into exactly that list. Lines of
// the input are the arguments (UTF-8). The first is the program, which is
// split without escapes as Windows does: a program path holds no quote and
// does not end in a backslash, so the harness takes those out of it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "windows/win32/wide.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  win32::split_command_line(win32::widen(text));

  std::vector<std::u16string> arguments;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    arguments.push_back(win32::widen(text.substr(start, end - start)));
    start = end + 1;
  }
  std::u16string& program = arguments.front();
  std::erase(program, u'"');
  while (!program.empty() && program.back() == u'\\')
    program.pop_back();
  if (win32::split_command_line(win32::command_line(arguments)) != arguments) __builtin_trap();
  return 0;
}
