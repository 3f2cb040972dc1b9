/*
 * Starts a program in a child process under a chosen umask and file size limit, and gathers its
 * output and exit status. The limits are set after the fork, so the calling test keeps its own.
 * Output is read to the end before the child is waited for, since a child blocked on a full pipe
 * would never exit.
 */
#include "tests/tools/tool_run.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace velmora::testing {

ToolRun run_tool(const std::string& program, const std::vector<std::string>& args,
                 const ToolLimits& limits) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  // execv needs a null pointer to mark the end of the arguments.
  argv.push_back(nullptr);

  // A pipe, not a file: the output must get through a file size limit.
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(pipe_fds[1], 1);
    ::dup2(pipe_fds[1], 2);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    ::umask(limits.umask);
    if (limits.file_size >= 0) {
      // An ignored SIGXFSZ turns the limit into a failing write (EFBIG).
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{static_cast<rlim_t>(limits.file_size), static_cast<rlim_t>(limits.file_size)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  ToolRun run;
  char buffer[4096];
  // End of file comes only when no write end is open, which is why the parent closes its own copy
  // first.
  for (;;) {
    ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    run.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  // A tool ended by signal 9 is reported as 137. A program that could not be started shows 127.
  if (WIFSIGNALED(status)) run.status = 128 + WTERMSIG(status);
  return run;
}

}  // namespace velmora::testing
