#pragma once
// A copy of the built program folder in a temporary folder, and the program
// started from it as a real process with its own HOME and runtime folder (so
// its named mutexes are lock files only these tests see).
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"

namespace velmora::testing {

// The build's program folder (velmora, its library, assets, data, list).
std::filesystem::path built_program_folder();

class ProgramCopy {
 public:
  ProgramCopy();
  const std::filesystem::path& folder() const { return folder_; }
  const std::filesystem::path& home() const { return home_; }
  const std::filesystem::path& runtime() const { return runtime_; }

 private:
  TempDir temp_;
  std::filesystem::path folder_, home_, runtime_;
};

// Puts replacement in the copy's place of the application library, signed
// into the bundle list like the real one.
void install_app_library(const ProgramCopy& program, const std::filesystem::path& replacement);

class Process {
 public:
  // environment: "NAME=VALUE" entries that replace what the test inherited
  // (ASAN_OPTIONS among them: detect_leaks=0 unless given).
  Process(const ProgramCopy& program, const std::vector<std::string>& arguments,
          const std::vector<std::string>& environment = {});
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  // The exit code, or nothing when it still runs after the wait.
  std::optional<int> wait(std::chrono::milliseconds limit = std::chrono::seconds(60));
  bool running();
  void stop();
  std::string error_output() const;
  std::string maps() const;

 private:
  TempDir log_;
  pid_t pid_ = -1;
  std::optional<int> code_;
};

// Waits until the condition holds (true) or the limit has passed (false).
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(60));

// Points this process's named mutexes at the copy's runtime folder, so the
// test sees the started program's mutexes through the facade.
class SharedRuntime {
 public:
  explicit SharedRuntime(const ProgramCopy& program) : SharedRuntime(program.runtime()) {}
  explicit SharedRuntime(const std::filesystem::path& runtime);
  ~SharedRuntime();

 private:
  std::optional<std::string> previous_;
};

bool mutex_exists(const char16_t* name);

}  // namespace velmora::testing
