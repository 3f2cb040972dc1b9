// The pieces every back end shares: this program's own command line, a
// message pump with a deadline, and the helper modes a second process runs.
#include <chrono>
#include <thread>

#include "tests/conformance/backend.h"
#include "tests/conformance/helpers.h"
#include "windows/win32/constants.h"
#include "windows/win32/wide.h"

namespace conformance {

std::u16string self_command(const std::vector<std::u16string>& arguments) {
  win32::Api& api = win32::api();
  win32::HANDLE self =
      api.OpenProcess(win32::PROCESS_QUERY_LIMITED_INFORMATION, 0, api.GetCurrentProcessId());
  std::u16string image(32768, u'\0');
  // Goes in as the buffer's capacity and comes back as the path's length without the terminator,
  // which the resize below then cuts to.
  win32::DWORD size = static_cast<win32::DWORD>(image.size());
  bool ok = self != nullptr && api.QueryFullProcessImageNameW(self, 0, image.data(), &size) != 0;
  if (self != nullptr) api.CloseHandle(self);
  image.resize(ok ? size : 0);
  std::vector<std::u16string> all{image};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return win32::command_line(all);
}

// Empties the queue before each call of done, so done sees the effect of every message dispatched
// so far. The deadline is looked at after done, so even a limit of 0 gives one pump and one test.
bool pump_until(const std::function<bool()>& done, int milliseconds) {
  win32::Api& api = win32::api();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (true) {
    win32::MSG msg;
    while (api.PeekMessageW(&msg, nullptr, 0, 0, win32::PM_REMOVE)) {
      api.TranslateMessage(&msg);
      api.DispatchMessageW(&msg);
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

namespace {

// Holds the mutex `name` until the mutex `release` exists (at most 30 s).
int hold_mutex(const std::u16string& name, const std::u16string& release) {
  win32::Api& api = win32::api();
  // The 0 means the mutex is created but not owned; the open handle alone keeps the name in
  // existence.
  win32::HANDLE held = api.CreateMutexW(nullptr, 0, name.c_str());
  if (held == nullptr) return 3;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int code = 4;
  while (std::chrono::steady_clock::now() < deadline) {
    // The release mutex is a plain flag: that it can be opened is the signal, and nobody waits on
    // it.
    win32::HANDLE signal = api.OpenMutexW(win32::SYNCHRONIZE, 0, release.c_str());
    if (signal != nullptr) {
      api.CloseHandle(signal);
      code = 0;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  api.CloseHandle(held);
  return code;
}

}  // namespace

// True means the arguments named a mode, whatever its exit code, and main ends there; "--exit 7"
// stores 7. False leaves exit_code alone, so main can offer the same arguments to the back end and
// then to GoogleTest.
bool run_common_helper(const std::vector<std::string>& arguments, int* exit_code) {
  if (arguments.size() == 2 && arguments[0] == "--exit") {
    *exit_code = std::stoi(arguments[1]);
    return true;
  }
  if (arguments.size() == 3 && arguments[0] == "--hold-mutex") {
    *exit_code = hold_mutex(win32::widen(arguments[1]), win32::widen(arguments[2]));
    return true;
  }
  return false;
}

}  // namespace conformance
