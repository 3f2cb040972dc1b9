// Kernel objects that are real on this system, through the platform seam:
// named mutexes that other processes see and child processes. Also the
// registry and the system's error texts.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <thread>

#include "foundation/errors.h"
#include "foundation/platform/named_mutex.h"
#include "foundation/platform/path_text.h"
#include "foundation/platform/process.h"
#include "windows/win32/constants.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/sim/state.h"
#include "windows/win32/wide.h"

namespace win32 {

using sim::failed;
using sim::last_error;

namespace sim {

// A named mutex's hold on its name; an unnamed one holds nothing.
class MutexFile {
 public:
  // The mutex moves in and lives as long as this object. The handle table holds it through a
  // shared pointer, so removing its last owner gives up the hold.
  explicit MutexFile(std::optional<velmora::platform::NamedMutex> name) : name_(std::move(name)) {}

 private:
  std::optional<velmora::platform::NamedMutex> name_;
};

// A child shared by its entry in the handle table and by threads that wait on it. poll works under
// its own mutex, so the desktop's lock need not be held during a wait.
class ChildProcess {
 public:
  // Members are initialised in declaration order, and pid is declared before process_. The id is
  // therefore read before the process is moved away; swapping the two declarations would break
  // that.
  explicit ChildProcess(velmora::platform::Process process)
      : pid(process.id()), process_(std::move(process)) {}
  // True once the child has ended and its exit code is known.
  bool poll(bool block) {
    std::lock_guard lock(mutex_);
    // The exit code is collected once and kept, so later polls answer from it without asking the
    // process again.
    if (exit_code) return true;
    std::optional<int> code = process_.wait(
        block ? std::nullopt
              : std::optional<std::chrono::milliseconds>(std::chrono::milliseconds(0)));
    if (code) exit_code = static_cast<DWORD>(*code);
    return code.has_value();
  }

  DWORD pid;
  // Read it only after poll has returned true; until then it is empty.
  std::optional<DWORD> exit_code;

 private:
  std::mutex mutex_;
  velmora::platform::Process process_;
};

}  // namespace sim

namespace {

// Turns an errno from the platform seam into the code a Win32 caller expects. Values not listed
// become ERROR_INVALID_PARAMETER.
DWORD system_error(const velmora::OsError& error) {
  switch (error.errno_value()) {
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

// Builds the key under which registry entries are stored: the current user root with Software\Test
// gives hkey_current_user\software\test. All other roots share one prefix.
std::u16string registry_path(HKEY root, std::u16string_view key) {
  std::u16string path = root == HKEY_CURRENT_USER ? u"HKEY_CURRENT_USER" : u"HKEY_OTHER";
  if (!key.empty()) path += u"\\" + std::u16string(key);
  return sim::fold(path);
}

}  // namespace

// The lock is taken twice, first for the injected failure and then to enter the handle. The named
// mutex is created between the two, so other desktop calls aren't held up by it.
HANDLE SimDesktop::CreateMutexW(void*, BOOL, LPCWSTR name) {
  {
    std::lock_guard lock(state_->mutex);
    if (auto error = state_->enter("CreateMutexW")) return failed<HANDLE>(*error);
  }
  std::optional<velmora::platform::NamedMutex> held;
  bool existed = false;
  // A null or empty name makes an unnamed mutex, which can't exist already.
  if (name != nullptr && name[0] != 0) {
    try {
      held = velmora::platform::NamedMutex::create(narrow(name));
    } catch (const velmora::OsError&) {
      return failed<HANDLE>(ERROR_ACCESS_DENIED);
    }
    existed = held->already_existed();
  }
  auto file = std::make_shared<sim::MutexFile>(std::move(held));
  std::lock_guard lock(state_->mutex);
  auto handle = reinterpret_cast<HANDLE>(state_->new_handle());
  state_->kernel_objects[handle].mutex = file;
  // The last error is set on success too, because it is the only sign that the name was already
  // taken; the handle is valid either way.
  last_error() = existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
  return handle;
}

HANDLE SimDesktop::OpenMutexW(DWORD, BOOL, LPCWSTR name) {
  {
    std::lock_guard lock(state_->mutex);
    if (auto error = state_->enter("OpenMutexW")) return failed<HANDLE>(*error);
  }
  if (name == nullptr || name[0] == 0) return failed<HANDLE>(ERROR_INVALID_PARAMETER);
  std::optional<velmora::platform::NamedMutex> held;
  try {
    held = velmora::platform::NamedMutex::open(narrow(name));
  } catch (const velmora::OsError&) {
    return failed<HANDLE>(ERROR_ACCESS_DENIED);
  }
  // Opening doesn't create the name. An empty result means that nobody holds it, which is kept
  // apart from an error thrown by the seam.
  if (!held) return failed<HANDLE>(ERROR_FILE_NOT_FOUND);
  auto file = std::make_shared<sim::MutexFile>(std::move(held));
  std::lock_guard lock(state_->mutex);
  auto handle = reinterpret_cast<HANDLE>(state_->new_handle());
  state_->kernel_objects[handle].mutex = file;
  last_error() = ERROR_SUCCESS;
  return handle;
}

// Only the table entry goes. A wait in progress has its own shared pointer to the child and can
// finish.
BOOL SimDesktop::CloseHandle(HANDLE handle) {
  std::lock_guard lock(state_->mutex);
  state_->enter("CloseHandle");
  auto found = state_->kernel_objects.find(handle);
  if (found == state_->kernel_objects.end()) return failed<BOOL>(ERROR_INVALID_HANDLE);
  // A child nobody waits for any more is reaped by the seam in the background.
  state_->kernel_objects.erase(found);
  return 1;
}

// Starts a real child process. The program is the application if given, otherwise the first word
// of the command line: a null application with "tool -x" runs tool with the arguments tool and -x.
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
  // The test above ensures that application isn't null when there are no arguments. It then serves
  // as the first argument, where programs expect their own name.
  if (arguments.empty()) arguments.push_back(application);
  std::vector<std::string> argv;
  for (const auto& argument : arguments)
    argv.push_back(narrow(argument));

  std::filesystem::path folder;
  // Checking the folder before the start gives a bad one its own code instead of whatever
  // system_error makes of the failure. The error_code overload keeps the check from throwing.
  if (directory != nullptr && directory[0] != 0) {
    folder = velmora::platform::to_path(narrow(directory));
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return failed<BOOL>(267);  // ERROR_DIRECTORY
  }
  std::shared_ptr<sim::ChildProcess> child;
  try {
    child = std::make_shared<sim::ChildProcess>(
        velmora::platform::Process::start(velmora::platform::to_path(program), argv, folder));
  } catch (const velmora::OsError& error) {
    return failed<BOOL>(system_error(error));
  }

  std::lock_guard lock(state_->mutex);
  auto process = reinterpret_cast<HANDLE>(state_->new_handle());
  auto thread = reinterpret_cast<HANDLE>(state_->new_handle());
  state_->kernel_objects[process].process = child;
  // The thread handle carries only the process id, so a wait on it asks whether that process is
  // running and doesn't go through the child object.
  state_->kernel_objects[thread].query_pid = child->pid;
  if (information != nullptr) {
    information->hProcess = process;
    information->hThread = thread;
    information->dwProcessId = child->pid;
    information->dwThreadId = child->pid;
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
    // Ownership of a mutex isn't tracked here, so a wait on one returns at once.
    if (found->second.mutex) return WAIT_OBJECT_0;
    child = found->second.process;
    query_pid = found->second.query_pid;
  }
  using clock = std::chrono::steady_clock;
  // With INFINITE this deadline is computed but not consulted, as the loop tests for INFINITE
  // first.
  auto deadline = clock::now() + std::chrono::milliseconds(milliseconds);
  while (true) {
    // An endless wait on a child blocks inside poll. All other waits look every 5 milliseconds,
    // and a timeout of 0 makes one check before it returns WAIT_TIMEOUT.
    bool ended = child ? child->poll(milliseconds == INFINITE)
                       : !velmora::platform::process_running(query_pid);
    if (ended) return WAIT_OBJECT_0;
    if (milliseconds != INFINITE && clock::now() >= deadline) return WAIT_TIMEOUT;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

BOOL SimDesktop::GetExitCodeProcess(HANDLE process, DWORD* code) {
  std::shared_ptr<sim::ChildProcess> child;
  {
    std::lock_guard lock(state_->mutex);
    if (auto error = state_->enter("GetExitCodeProcess")) return failed<BOOL>(*error);
    auto found = state_->kernel_objects.find(process);
    if (found == state_->kernel_objects.end() || !found->second.process || code == nullptr)
      return failed<BOOL>(ERROR_INVALID_HANDLE);
    // The shared pointer keeps the child alive after the lock is released, even if another thread
    // closes the handle.
    child = found->second.process;
  }
  *code = child->poll(false) ? *child->exit_code : STILL_ACTIVE;
  return 1;
}

// Accepts programs added to the simulation as well as processes that really run. The handle holds
// just the id: it serves for waiting and for the image name, while GetExitCodeProcess refuses it.
HANDLE SimDesktop::OpenProcess(DWORD, BOOL, DWORD pid) {
  std::lock_guard lock(state_->mutex);
  if (auto error = state_->enter("OpenProcess")) return failed<HANDLE>(*error);
  if (pid == 0) return failed<HANDLE>(ERROR_INVALID_PARAMETER);
  bool simulated = state_->programs.count(pid) != 0;
  if (!simulated && !velmora::platform::process_running(pid))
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
    DWORD pid = found->second.process ? found->second.process->pid : found->second.query_pid;
    // Simulated programs are looked up first; only an unknown id is put to the real system.
    if (auto program = state_->programs.find(pid); program != state_->programs.end()) {
      image = program->second.image;
    } else {
      std::optional<std::filesystem::path> path = velmora::platform::process_image(pid);
      if (!path) return failed<BOOL>(ERROR_ACCESS_DENIED);
      image = widen(velmora::platform::path_text(*path));
    }
  }
  // On entry size counts the terminator, on return it doesn't: a path of 10 characters needs at
  // least 11 and reports 10. When the buffer is too small, size stays unchanged.
  if (image.size() + 1 > *size) return failed<BOOL>(ERROR_INSUFFICIENT_BUFFER);
  std::copy(image.begin(), image.end(), buffer);
  buffer[image.size()] = 0;
  *size = static_cast<DWORD>(image.size());
  return 1;
}

UINT SimDesktop::GetSystemDirectoryW(LPWSTR buffer, UINT size) {
  static const std::u16string directory = u"C:\\Windows\\system32";
  auto length = static_cast<UINT>(directory.size());
  // The two results differ by the terminator. The text has 19 characters, so a size of 20 returns
  // 19, while a size of 19 returns 20, the room needed, and writes nothing.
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
  // A code outside the table still gives readable text, such as "Unknown error 1234."
  return widen("Unknown error " + std::to_string(code) + ".");
}

LONG SimDesktop::RegOpenKeyExW(HKEY key, LPCWSTR subkey, DWORD, DWORD, HKEY* result) {
  std::lock_guard lock(state_->mutex);
  if (auto error = state_->enter("RegOpenKeyExW")) return static_cast<LONG>(*error);
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  std::u16string sub = subkey == nullptr ? u"" : subkey;
  std::u16string path;
  // The key is either a handle opened earlier, whose stored path is extended, or a root. Opening
  // Test through a handle for Software therefore gives the same path as opening Software\Test from
  // the root.
  if (auto open = state_->open_keys.find(key); open != state_->open_keys.end())
    path = sim::fold(open->second + (sub.empty() ? u"" : u"\\" + sub));
  else
    path = registry_path(key, sub);
  // A key exists only under its exact path. Storing a value in Software\A\B doesn't make
  // Software\A open.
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
  const sim::RegistryValue& value = found->second;
  if (type != nullptr) *type = value.type;
  auto bytes = static_cast<DWORD>(value.bytes.size());
  // Without a buffer this is a size query, and it succeeds.
  if (data == nullptr) {
    if (size != nullptr) *size = bytes;
    return ERROR_SUCCESS;
  }
  if (size == nullptr) return ERROR_INVALID_PARAMETER;
  // Sizes are in bytes. The string "ab" takes 6 with its terminator, so a buffer of 4 gets
  // ERROR_MORE_DATA, a size of 6 and no data.
  if (*size < bytes) {
    *size = bytes;
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, value.bytes.data(), bytes);
  *size = bytes;
  return ERROR_SUCCESS;
}

LONG SimDesktop::RegCloseKey(HKEY key) {
  std::lock_guard lock(state_->mutex);
  // Only handles from RegOpenKeyExW are in open_keys, and closing one a second time gives
  // ERROR_INVALID_HANDLE.
  return state_->open_keys.erase(key) != 0 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

void SimDesktop::set_registry_value(HKEY root, const std::u16string& key,
                                    const std::u16string& name, const std::u16string& value) {
  // The added unit stores the terminating null as part of the value, so readers get a complete
  // string and a size that includes it.
  std::string bytes(reinterpret_cast<const char*>(value.c_str()),
                    (value.size() + 1) * sizeof(char16_t));
  std::lock_guard lock(state_->mutex);
  state_->registry[registry_path(root, key)][sim::fold(name)] = {REG_SZ, std::move(bytes)};
}

void SimDesktop::set_registry_dword(HKEY root, const std::u16string& key,
                                    const std::u16string& name, DWORD value) {
  std::string bytes(sizeof value, '\0');
  std::memcpy(bytes.data(), &value, sizeof value);  // little-endian, as on Windows
  std::lock_guard lock(state_->mutex);
  state_->registry[registry_path(root, key)][sim::fold(name)] = {REG_DWORD, std::move(bytes)};
}

// Removes the values of this one path. Subkeys have entries of their own and stay.
void SimDesktop::remove_registry_key(HKEY root, const std::u16string& key) {
  std::lock_guard lock(state_->mutex);
  state_->registry.erase(registry_path(root, key));
}

}  // namespace win32
