// Kernel objects that are real on this system: named mutexes as lock files
// in a per-user runtime folder (flock, so other processes see them), and
// child processes started with posix_spawn. Also the registry and the
// system's error texts.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "windows/win32/constants.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/sim/state.h"
#include "windows/win32/wide.h"

extern char** environ;

namespace win32 {

using sim::failed;
using sim::last_error;

namespace sim {

class MutexFile {
 public:
  explicit MutexFile(int fd) : fd_(fd) {}
  ~MutexFile() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor drops the lock
  }
  MutexFile(const MutexFile&) = delete;
  MutexFile& operator=(const MutexFile&) = delete;

 private:
  int fd_;
};

class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid) : pid(pid) {}
  // Reaps the child when it has ended; true once its exit code is known.
  bool poll(bool block) {
    if (reaped) return true;
    int status = 0;
    pid_t result = ::waitpid(pid, &status, block ? 0 : WNOHANG);
    if (result != pid) return false;
    reaped = true;
    exit_code = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                  : static_cast<DWORD>(128 + WTERMSIG(status));
    return true;
  }

  pid_t pid;
  bool reaped = false;
  DWORD exit_code = 0;
};

}  // namespace sim

namespace {

// The per-user folder of lock files: $XDG_RUNTIME_DIR/velmora, else
// /tmp/velmora-<uid>. It must be ours and closed to others.
std::string runtime_folder() {
  std::string base;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/')
    base = std::string(runtime) + "/velmora";
  else
    base = "/tmp/velmora-" + std::to_string(::getuid());
  ::mkdir(base.c_str(), 0700);
  struct stat info {};
  if (::lstat(base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 077) != 0)
    return {};
  return base;
}

// A file name for a mutex name: letters, digits, "._-" kept, the rest %XX.
std::string mutex_file(const std::u16string& name) {
  std::string out = "mutex-";
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : narrow(name)) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
        c == '_' || c == '-') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Creating and probing names is serialised across processes by one guard
// lock, so "does anyone hold it" and "take it" form one step.
class Guard {
 public:
  explicit Guard(const std::string& folder) {
    fd_ =
        ::open((folder + "/mutex.guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~Guard() {
    if (fd_ >= 0) ::close(fd_);
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

DWORD spawn_error(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ENOEXEC:
      return 193;  // ERROR_BAD_EXE_FORMAT
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

std::u16string registry_path(HKEY root, std::u16string_view key) {
  std::u16string path = root == HKEY_CURRENT_USER ? u"HKEY_CURRENT_USER" : u"HKEY_OTHER";
  if (!key.empty()) path += u"\\" + std::u16string(key);
  return sim::fold(path);
}

}  // namespace

HANDLE SimDesktop::CreateMutexW(void*, BOOL, LPCWSTR name) {
  {
    std::lock_guard lock(state_->mutex);
    if (auto error = state_->enter("CreateMutexW")) return failed<HANDLE>(*error);
  }
  std::shared_ptr<sim::MutexFile> file;
  bool existed = false;
  if (name != nullptr && name[0] != 0) {
    std::string folder = runtime_folder();
    if (folder.empty()) return failed<HANDLE>(ERROR_ACCESS_DENIED);
    Guard guard(folder);
    if (!guard.ok()) return failed<HANDLE>(ERROR_ACCESS_DENIED);
    std::string path = folder + "/" + mutex_file(name);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return failed<HANDLE>(ERROR_ACCESS_DENIED);
    existed = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::flock(fd, LOCK_SH);  // every holder keeps a shared lock
    file = std::make_shared<sim::MutexFile>(fd);
  } else {
    file = std::make_shared<sim::MutexFile>(-1);
  }
  std::lock_guard lock(state_->mutex);
  auto handle = reinterpret_cast<HANDLE>(state_->new_handle());
  state_->kernel_objects[handle].mutex = file;
  last_error() = existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
  return handle;
}

HANDLE SimDesktop::OpenMutexW(DWORD, BOOL, LPCWSTR name) {
  {
    std::lock_guard lock(state_->mutex);
    if (auto error = state_->enter("OpenMutexW")) return failed<HANDLE>(*error);
  }
  if (name == nullptr || name[0] == 0) return failed<HANDLE>(ERROR_INVALID_PARAMETER);
  std::string folder = runtime_folder();
  if (folder.empty()) return failed<HANDLE>(ERROR_ACCESS_DENIED);
  Guard guard(folder);
  if (!guard.ok()) return failed<HANDLE>(ERROR_ACCESS_DENIED);
  std::string path = folder + "/" + mutex_file(name);
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return failed<HANDLE>(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // Nobody holds the name: it does not exist. The stale file goes.
    ::unlink(path.c_str());
    ::close(fd);
    return failed<HANDLE>(ERROR_FILE_NOT_FOUND);
  }
  ::flock(fd, LOCK_SH);
  std::lock_guard lock(state_->mutex);
  auto handle = reinterpret_cast<HANDLE>(state_->new_handle());
  state_->kernel_objects[handle].mutex = std::make_shared<sim::MutexFile>(fd);
  last_error() = ERROR_SUCCESS;
  return handle;
}

BOOL SimDesktop::CloseHandle(HANDLE handle) {
  std::shared_ptr<sim::ChildProcess> child;
  {
    std::lock_guard lock(state_->mutex);
    state_->enter("CloseHandle");
    auto found = state_->kernel_objects.find(handle);
    if (found == state_->kernel_objects.end()) return failed<BOOL>(ERROR_INVALID_HANDLE);
    child = found->second.process;
    state_->kernel_objects.erase(found);
  }
  // A child nobody waits for any more is reaped in the background.
  if (child && child.use_count() == 1 && !child->poll(false)) {
    pid_t pid = child->pid;
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  }
  return 1;
}

BOOL SimDesktop::CreateProcessW(LPCWSTR application, LPCWSTR command_line, DWORD, LPCWSTR directory,
                                PROCESS_INFORMATION* information) {
  {
    std::lock_guard lock(state_->mutex);
    if (auto error = state_->enter("CreateProcessW")) return failed<BOOL>(*error);
  }
  std::vector<std::u16string> arguments =
      split_command_line(command_line == nullptr ? u"" : command_line);
  if (application == nullptr && arguments.empty()) return failed<BOOL>(ERROR_INVALID_PARAMETER);
  std::string program = narrow(application != nullptr ? application : arguments.front().c_str());
  if (arguments.empty()) arguments.push_back(application);
  std::vector<std::string> argv_text;
  for (const auto& argument : arguments)
    argv_text.push_back(narrow(argument));
  std::vector<char*> argv;
  for (auto& text : argv_text)
    argv.push_back(text.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (directory != nullptr && directory[0] != 0) {
    std::string folder = narrow(directory);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      posix_spawn_file_actions_destroy(&actions);
      return failed<BOOL>(267);  // ERROR_DIRECTORY
    }
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  }
  pid_t pid = 0;
  int error = program.find('/') != std::string::npos
                  ? ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                  : ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return failed<BOOL>(spawn_error(error));

  std::lock_guard lock(state_->mutex);
  auto process = reinterpret_cast<HANDLE>(state_->new_handle());
  auto thread = reinterpret_cast<HANDLE>(state_->new_handle());
  auto child = std::make_shared<sim::ChildProcess>(pid);
  state_->kernel_objects[process].process = child;
  state_->kernel_objects[thread].query_pid = static_cast<DWORD>(pid);
  if (information != nullptr) {
    information->hProcess = process;
    information->hThread = thread;
    information->dwProcessId = static_cast<DWORD>(pid);
    information->dwThreadId = static_cast<DWORD>(pid);
  }
  last_error() = ERROR_SUCCESS;
  return 1;
}

DWORD SimDesktop::WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  std::shared_ptr<sim::ChildProcess> child;
  DWORD query_pid = 0;
  {
    std::lock_guard lock(state_->mutex);
    auto found = state_->kernel_objects.find(handle);
    if (found == state_->kernel_objects.end())
      return failed<DWORD>(ERROR_INVALID_HANDLE, WAIT_FAILED);
    if (found->second.mutex) return WAIT_OBJECT_0;
    child = found->second.process;
    query_pid = found->second.query_pid;
  }
  using clock = std::chrono::steady_clock;
  auto deadline = clock::now() + std::chrono::milliseconds(milliseconds);
  while (true) {
    bool ended = child ? child->poll(milliseconds == INFINITE)
                       : (::kill(static_cast<pid_t>(query_pid), 0) != 0 && errno == ESRCH);
    if (ended) return WAIT_OBJECT_0;
    if (milliseconds != INFINITE && clock::now() >= deadline) return WAIT_TIMEOUT;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

BOOL SimDesktop::GetExitCodeProcess(HANDLE process, DWORD* code) {
  std::shared_ptr<sim::ChildProcess> child;
  {
    std::lock_guard lock(state_->mutex);
    auto found = state_->kernel_objects.find(process);
    if (found == state_->kernel_objects.end() || !found->second.process || code == nullptr)
      return failed<BOOL>(ERROR_INVALID_HANDLE);
    child = found->second.process;
  }
  *code = child->poll(false) ? child->exit_code : STILL_ACTIVE;
  return 1;
}

HANDLE SimDesktop::OpenProcess(DWORD, BOOL, DWORD pid) {
  std::lock_guard lock(state_->mutex);
  if (auto error = state_->enter("OpenProcess")) return failed<HANDLE>(*error);
  if (pid == 0) return failed<HANDLE>(ERROR_INVALID_PARAMETER);
  bool simulated = state_->programs.count(pid) != 0;
  if (!simulated && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
    return failed<HANDLE>(ERROR_INVALID_PARAMETER);
  auto handle = reinterpret_cast<HANDLE>(state_->new_handle());
  state_->kernel_objects[handle].query_pid = pid;
  return handle;
}

BOOL SimDesktop::QueryFullProcessImageNameW(HANDLE process, DWORD, LPWSTR buffer, DWORD* size) {
  std::u16string image;
  {
    std::lock_guard lock(state_->mutex);
    if (auto error = state_->enter("QueryFullProcessImageNameW")) return failed<BOOL>(*error);
    auto found = state_->kernel_objects.find(process);
    if (found == state_->kernel_objects.end() || size == nullptr || buffer == nullptr)
      return failed<BOOL>(ERROR_INVALID_HANDLE);
    DWORD pid = found->second.process ? static_cast<DWORD>(found->second.process->pid)
                                      : found->second.query_pid;
    if (auto program = state_->programs.find(pid); program != state_->programs.end()) {
      image = program->second.image;
    } else {
      char path[4096];
      std::string link = "/proc/" + std::to_string(pid) + "/exe";
      ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
      if (n <= 0) return failed<BOOL>(ERROR_ACCESS_DENIED);
      image = widen(std::string_view(path, static_cast<std::size_t>(n)));
    }
  }
  if (image.size() + 1 > *size) return failed<BOOL>(ERROR_INSUFFICIENT_BUFFER);
  std::copy(image.begin(), image.end(), buffer);
  buffer[image.size()] = 0;
  *size = static_cast<DWORD>(image.size());
  return 1;
}

UINT SimDesktop::GetSystemDirectoryW(LPWSTR buffer, UINT size) {
  static const std::u16string directory = u"C:\\Windows\\system32";
  auto length = static_cast<UINT>(directory.size());
  if (buffer == nullptr || size <= length) return length + 1;
  std::copy(directory.begin(), directory.end(), buffer);
  buffer[length] = 0;
  return length;
}

std::u16string SimDesktop::FormatMessageW(DWORD code) {
  static const std::map<DWORD, std::u16string> texts = {
      {0, u"The operation completed successfully."},
      {2, u"The system cannot find the file specified."},
      {5, u"Access is denied."},
      {6, u"The handle is invalid."},
      {13, u"The data is invalid."},
      {87, u"The parameter is incorrect."},
      {183, u"Cannot create a file when that file already exists."},
      {1400, u"Invalid window handle."},
      {1407, u"Cannot find window class."},
      {1409, u"Hot key is already registered."},
      {1410, u"Class already exists."},
      {1460, u"This operation returned because the timeout period expired."},
  };
  auto found = texts.find(code);
  if (found != texts.end()) return found->second;
  return widen("Unknown error " + std::to_string(code) + ".");
}

LONG SimDesktop::RegOpenKeyExW(HKEY key, LPCWSTR subkey, DWORD, DWORD, HKEY* result) {
  std::lock_guard lock(state_->mutex);
  if (auto error = state_->enter("RegOpenKeyExW")) return static_cast<LONG>(*error);
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  std::u16string sub = subkey == nullptr ? u"" : subkey;
  std::u16string path;
  if (auto open = state_->open_keys.find(key); open != state_->open_keys.end())
    path = sim::fold(open->second + (sub.empty() ? u"" : u"\\" + sub));
  else
    path = registry_path(key, sub);
  if (state_->registry.count(path) == 0) return ERROR_FILE_NOT_FOUND;
  auto handle = reinterpret_cast<HKEY>(state_->new_handle());
  state_->open_keys[handle] = path;
  *result = handle;
  return ERROR_SUCCESS;
}

LONG SimDesktop::RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* type, BYTE* data, DWORD* size) {
  std::lock_guard lock(state_->mutex);
  state_->enter("RegQueryValueExW");
  auto open = state_->open_keys.find(key);
  if (open == state_->open_keys.end()) return ERROR_INVALID_HANDLE;
  auto& values = state_->registry[open->second];
  auto found = values.find(sim::fold(name == nullptr ? u"" : name));
  if (found == values.end()) return ERROR_FILE_NOT_FOUND;
  if (type != nullptr) *type = REG_SZ;
  auto bytes = static_cast<DWORD>((found->second.size() + 1) * sizeof(char16_t));
  if (data == nullptr) {
    if (size != nullptr) *size = bytes;
    return ERROR_SUCCESS;
  }
  if (size == nullptr) return ERROR_INVALID_PARAMETER;
  if (*size < bytes) {
    *size = bytes;
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, found->second.c_str(), bytes);
  *size = bytes;
  return ERROR_SUCCESS;
}

LONG SimDesktop::RegCloseKey(HKEY key) {
  std::lock_guard lock(state_->mutex);
  return state_->open_keys.erase(key) != 0 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

void SimDesktop::set_registry_value(HKEY root, const std::u16string& key,
                                    const std::u16string& name, const std::u16string& value) {
  std::lock_guard lock(state_->mutex);
  state_->registry[registry_path(root, key)][sim::fold(name)] = value;
}

void SimDesktop::remove_registry_key(HKEY root, const std::u16string& key) {
  std::lock_guard lock(state_->mutex);
  state_->registry.erase(registry_path(root, key));
}

}  // namespace win32
