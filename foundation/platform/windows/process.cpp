/*
 * Starts child processes, waits for them and answers questions about processes by id. Starting
 * joins the arguments into one command line, quoted so that the child can split it into the same
 * list again, and keeps the process handle. Waiting stores the exit code, so later waits answer
 * without asking the system. A handle of -1 means there is none.
 */
#include "foundation/platform/process.h"

#include <windows.h>

#include "foundation/platform/windows/system_error.h"
#include "foundation/platform/windows/wide.h"

namespace velmora::platform {
namespace {

// One argument as CommandLineToArgvW and the C runtime read it back:
// backslashes are literal except before a quote, where they are doubled.
void append_quoted(std::wstring& line, const std::wstring& argument) {
  if (!line.empty()) line += L' ';
  // An empty argument needs quotes as well, or it would vanish from the line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  for (auto it = argument.begin();; ++it) {
    std::size_t backslashes = 0;
    while (it != argument.end() && *it == L'\\') {
      ++it;
      ++backslashes;
    }
    if (it == argument.end()) {
      line.append(backslashes * 2, L'\\');
      break;
    }
    if (*it == L'"') {
      // One backslash before a quote becomes three: the first two read back as one, and the third
      // makes the quote literal.
      line.append(backslashes * 2 + 1, L'\\');
      line += L'"';
    } else {
      line.append(backslashes, L'\\');
      line += *it;
    }
  }
  line += L'"';
}

HANDLE handle_of(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

Process Process::start(const std::filesystem::path& program,
                       const std::vector<std::string>& arguments,
                       const std::filesystem::path& working_folder) {
  // A program without a folder is searched for by the system, which reads its
  // name from the command line's first word.
  const bool searched = !program.has_parent_path();
  std::wstring line;
  append_quoted(
      line, searched || arguments.empty() ? program.native() : windows::widen(arguments.front()));
  // The first argument is the program's own name and is already on the line, so the loop starts at
  // 1.
  for (std::size_t i = 1; i < arguments.size(); ++i)
    append_quoted(line, windows::widen(arguments[i]));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION information{};
  // CreateProcessW may write into the command line, hence the mutable buffer. FALSE keeps the
  // child from inheriting handles.
  if (!CreateProcessW(searched ? nullptr : program.c_str(), line.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, working_folder.empty() ? nullptr : working_folder.c_str(), &startup,
                      &information))
    windows::throw_last_error(windows::utf8(program));
  CloseHandle(information.hThread);
  return Process(reinterpret_cast<std::intptr_t>(information.hProcess), information.dwProcessId);
}

void Process::release() noexcept {
  if (handle_ != -1) CloseHandle(handle_of(handle_));
  handle_ = -1;
}

std::optional<int> Process::wait(std::optional<std::chrono::milliseconds> timeout) {
  if (exit_code_ || handle_ == -1) return exit_code_;
  // No timeout waits without limit; zero milliseconds only polls.
  const DWORD limit = timeout ? static_cast<DWORD>(timeout->count()) : INFINITE;
  const DWORD result = WaitForSingleObject(handle_of(handle_), limit);
  if (result == WAIT_TIMEOUT) return std::nullopt;
  if (result != WAIT_OBJECT_0) windows::throw_last_error("WaitForSingleObject");
  DWORD code = 0;
  if (!GetExitCodeProcess(handle_of(handle_), &code))
    windows::throw_last_error("GetExitCodeProcess");
  exit_code_ = static_cast<int>(code);
  return exit_code_;
}

std::uint32_t current_process_id() {
  return GetCurrentProcessId();
}

bool process_running(std::uint32_t id) {
  HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  // Denied access still proves that a process with this id exists; other failures count as not
  // running.
  if (h == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  // An ended process can still be opened while someone holds a handle to it. Its handle is then
  // signalled, so only a time-out here means it is running.
  const bool running = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
  CloseHandle(h);
  return running;
}

std::optional<std::filesystem::path> process_image(std::uint32_t id) {
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (h == nullptr) return std::nullopt;
  // Holds the longest path Windows allows, so no retry with a larger buffer is needed.
  std::wstring buffer(32768, L'\0');
  DWORD size = static_cast<DWORD>(buffer.size());
  const bool ok = QueryFullProcessImageNameW(h, 0, buffer.data(), &size) != 0;
  CloseHandle(h);
  if (!ok) return std::nullopt;
  buffer.resize(size);
  return std::filesystem::path(buffer);
}

}  // namespace velmora::platform
