/*
 * Starts children with posix_spawn, collects their exit codes with waitpid and looks up other
 * processes by id. A Process keeps the child's pid in handle_ until release() gives it up, while
 * wait() stores the code in exit_code_. Once either has happened, neither method passes that pid
 * to waitpid again, because the system may reuse a reaped pid.
 */
#include "foundation/platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "foundation/errors.h"

extern char** environ;

namespace velmora::platform {
namespace {

// Reaps pid when it has ended; the exit code (128 + signal for a killed child).
std::optional<int> reap(pid_t pid, bool block) {
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(pid, &status, block ? 0 : WNOHANG);
  } while (result < 0 && errno == EINTR);
  // With WNOHANG, waitpid gives 0 while the child still runs and -1 on failure; callers see
  // nullopt for both.
  if (result != pid) return std::nullopt;
  // A child killed by SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

Process Process::start(const std::filesystem::path& program,
                       const std::vector<std::string>& arguments,
                       const std::filesystem::path& working_folder) {
  // A copy, since argv needs writable char pointers. texts must not change once the pointers are
  // taken, or they would dangle.
  std::vector<std::string> texts = arguments;
  if (texts.empty()) texts.push_back(program.string());
  std::vector<char*> argv;
  for (auto& text : texts)
    argv.push_back(text.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!working_folder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());
  pid_t pid = 0;
  const std::string name = program.string();
  // Both calls return the error number instead of setting errno. Only a name without a slash is
  // searched for in PATH.
  int error = name.find('/') != std::string::npos
                  ? ::posix_spawn(&pid, name.c_str(), &actions, nullptr, argv.data(), environ)
                  : ::posix_spawnp(&pid, name.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw_os_error(name, error);
  return Process(pid, static_cast<std::uint32_t>(pid));
}

void Process::release() noexcept {
  if (handle_ < 0 || exit_code_) return;
  auto pid = static_cast<pid_t>(handle_);
  handle_ = -1;
  // A child that has already ended is reaped here without a thread. Otherwise a detached thread
  // waits for it, holding its own copy of pid because this object may be gone by then.
  if (reap(pid, false)) return;
  // Starting a thread can throw, and this runs in the destructor, so nothing may leave it.
  try {
    std::thread([pid] { reap(pid, true); }).detach();
  } catch (...) {
  }
}

std::optional<int> Process::wait(std::optional<std::chrono::milliseconds> timeout) {
  if (exit_code_ || handle_ < 0) return exit_code_;
  auto pid = static_cast<pid_t>(handle_);
  if (!timeout) return exit_code_ = reap(pid, true);
  const auto deadline = std::chrono::steady_clock::now() + *timeout;
  for (;;) {
    // Reaping comes before the deadline check, so a zero timeout still notices a child that has
    // ended.
    if ((exit_code_ = reap(pid, false))) return exit_code_;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::uint32_t current_process_id() {
  return static_cast<std::uint32_t>(::getpid());
}

bool process_running(std::uint32_t id) {
  // Signal 0 only tests for the process. EPERM means it exists but belongs to someone else, so
  // only ESRCH counts as gone.
  return !(::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH);
}

std::optional<std::filesystem::path> process_image(std::uint32_t id) {
  char path[4096];
  const std::string link = "/proc/" + std::to_string(id) + "/exe";
  // readlink writes no terminator; n alone gives the length.
  ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
  if (n <= 0) return std::nullopt;
  return std::filesystem::path(std::string(path, static_cast<std::size_t>(n)));
}

}  // namespace velmora::platform
