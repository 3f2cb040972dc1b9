/*
 * Gives launcher tests a private copy of the built program and runs it as a child process. A
 * ProgramCopy supplies the folders, install_app_library may swap its library before the start, and
 * Process forks, polls and finally kills the child. The child's stderr goes to a file that can be
 * read while it runs. SharedRuntime and mutex_exists let the test process look at the child's
 * named mutexes.
 */
#include "tests/launcher/program_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "foundation/json.h"
#include "foundation/secure_crypto.h"
#include "foundation/secure_store.h"
#include "tests/support/signing_fixture.h"
#include "windows/win32/api.h"

extern char** environ;

namespace velmora::testing {
namespace fs = std::filesystem;

fs::path built_program_folder() {
  return VELMORA_PROGRAM_FOLDER;
}

ProgramCopy::ProgramCopy()
    : folder_(temp_.path() / "program"),
      home_(temp_.path() / "home"),
      runtime_(temp_.path() / "runtime") {
  fs::path built = built_program_folder();
  fs::create_directories(folder_);
  fs::create_directories(home_);
  fs::create_directories(runtime_);
  // Exactly 0700, whatever the umask gave: a runtime folder must belong to its owner alone.
  fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
  for (const char* name : {"velmora", "libvelmora_app.so", "bundle-integrity.json"})
    fs::copy_file(built / name, folder_ / name);
  for (const char* name : {"assets", "data"})
    fs::copy(built / name, folder_ / name, fs::copy_options::recursive);
}

void install_app_library(const ProgramCopy& program, const fs::path& replacement) {
  const fs::path library = program.folder() / "libvelmora_app.so";
  fs::copy_file(replacement, library, fs::copy_options::overwrite_existing);
  const fs::path list = program.folder() / "bundle-integrity.json";
  Json payload = secure_crypto::verified(read_file(list), "application-files");
  // The digest is taken after the copy, and the list is signed anew because changing an entry
  // voids the old signature.
  payload["files"]["libvelmora_app.so"] = secure_store::digest(library);
  write_file(list, build_key().envelope(payload_bytes(payload)));
}

Process::Process(const ProgramCopy& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment) {
  // Each name keeps its "=", so "HOME=" does not also match a longer name such as HOMEPAGE.
  std::vector<std::string> replaced{
      "HOME=",        "XDG_RUNTIME_DIR=", "ASAN_OPTIONS=",   "QT_QPA_PLATFORM=",
      "VELMORA_DEV=", "DISPLAY=",         "QT_PLUGIN_PATH=", "QT_QPA_PLATFORM_PLUGIN_PATH="};
  // "no_proxy=*" gives "no_proxy=". An entry must contain "=": without it npos + 1 wraps to 0, and
  // the empty prefix would drop every inherited variable.
  for (const std::string& entry : environment)
    replaced.push_back(entry.substr(0, entry.find('=') + 1));
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    for (const std::string& name : replaced)
      if (entry.starts_with(name)) entry.clear();
    if (!entry.empty()) env_text.push_back(entry);
  }
  env_text.insert(env_text.end(), environment.begin(), environment.end());
  env_text.push_back("HOME=" + program.home().string());
  env_text.push_back("XDG_RUNTIME_DIR=" + program.runtime().string());
  env_text.push_back("QT_QPA_PLATFORM=offscreen");
  // Exit codes are what these tests read; leaks are the unit tests' concern.
  if (std::none_of(environment.begin(), environment.end(),
                   [](const std::string& entry) { return entry.starts_with("ASAN_OPTIONS="); }))
    env_text.push_back("ASAN_OPTIONS=detect_leaks=0");
  // These pointers refer into env_text, which must not change from here until execve.
  std::vector<char*> envp;
  for (auto& e : env_text)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = (program.folder() / "velmora").string();
  std::vector<std::string> argv_text{exe};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : argv_text)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string log = (log_.path() / "stderr.txt").string();
  // All strings and arrays are built before the fork, leaving the child only plain system calls.
  pid_ = ::fork();
  // Exit code 127 means the program could not be executed; _exit keeps the child from running the
  // test's own exit handlers.
  if (pid_ == 0) {
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::execve(exe.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
}

Process::~Process() {
  // Runs before log_ is destroyed, so the child is ended before its log folder goes.
  stop();
}

std::optional<int> Process::wait(std::chrono::milliseconds limit) {
  // A child can be reaped only once, so later calls answer from the stored code.
  if (code_) return code_;
  auto end = std::chrono::steady_clock::now() + limit;
  while (true) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // Death by a signal becomes 128 plus its number: SIGKILL (9) gives 137.
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return code_;
    }
    // Tested after waitpid, so a zero limit still polls once, which running() relies on.
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool Process::running() {
  return !wait(std::chrono::milliseconds(0));
}

void Process::stop() {
  // kill with -1 would signal every process it may reach, and a reaped pid may already belong to
  // another process.
  if (pid_ <= 0 || code_) return;
  ::kill(pid_, SIGKILL);
  wait();
}

std::string Process::error_output() const {
  std::ifstream in(log_.path() / "stderr.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Process::maps() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/maps");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The condition is tried before the clock, so it runs at least once even with a zero limit.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return true;
}

SharedRuntime::SharedRuntime(const fs::path& runtime) {
  // Stays empty when the variable was unset, so the destructor removes it rather than leaving an
  // empty value.
  if (const char* old = std::getenv("XDG_RUNTIME_DIR")) previous_ = old;
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

SharedRuntime::~SharedRuntime() {
  if (previous_)
    ::setenv("XDG_RUNTIME_DIR", previous_->c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
}

bool mutex_exists(const char16_t* name) {
  win32::Api& api = win32::api();
  // Opening never creates the mutex, and closing the handle at once keeps this probe from holding
  // it.
  win32::HANDLE handle = api.OpenMutexW(win32::SYNCHRONIZE, 0, name);
  if (handle == nullptr) return false;
  api.CloseHandle(handle);
  return true;
}

}  // namespace velmora::testing
