#pragma once
// Child processes: start with an argument list (quoted for the system where it
// takes one command line), wait with a time limit, read the exit code.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora::platform {

class Process {
 public:
  // arguments[0] is the name the child sees as its own. A program without a
  // folder is looked up the way the system's shell would (on Windows the child
  // then sees that name as arguments[0]). OsError (errno
  // style: ENOENT, EACCES, ENOEXEC, ...) when it cannot start.
  static Process start(const std::filesystem::path& program,
                       const std::vector<std::string>& arguments,
                       const std::filesystem::path& working_folder = {});

  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  // A child nobody waited for is not left behind as a zombie.
  ~Process();

  std::uint32_t id() const { return id_; }
  // The exit code once the child ended; nullopt when timeout passed first.
  // No timeout waits as long as it takes.
  std::optional<int> wait(std::optional<std::chrono::milliseconds> timeout = std::nullopt);

 private:
  Process(std::intptr_t handle, std::uint32_t id) : handle_(handle), id_(id) {}
  void release() noexcept;

  std::intptr_t handle_ = -1;
  std::uint32_t id_ = 0;
  std::optional<int> exit_code_;
};

std::uint32_t current_process_id();
// True while a process with this id exists (a zombie counts as gone where
// the system can tell).
bool process_running(std::uint32_t id);
// The program file of a running process; nullopt when it cannot be read.
std::optional<std::filesystem::path> process_image(std::uint32_t id);

}  // namespace velmora::platform
