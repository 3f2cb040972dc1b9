/*
 * Installs a downloaded update and starts the program again. main_entry resolves the two paths and
 * calls run, which checks the manifest, location and installer, then exchanges marker files with
 * the running program in the manifest's folder: it writes "ready" and waits for "proceed". Once
 * the program's mutexes are gone it runs the installer and launches the new version. Failures in
 * run are thrown, and main_entry turns them into result.json and an error box.
 */
#include "updater/updater_runner.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include "foundation/errors.h"
#include "foundation/file_io.h"
#include "foundation/json.h"
#include "foundation/platform/file.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"
#include "foundation/utf8.h"
#include "updates/update_service.h"
#include "windows/win32/api.h"
#include "windows/win32/constants.h"
#include "windows/win32/wide.h"

namespace velmora::updater_runner {
namespace fs = std::filesystem;
namespace {

using Clock = std::chrono::steady_clock;
const win32::DWORD kSynchronize = 1048576;
const win32::DWORD kAlreadyExists = 183;
const win32::DWORD kFileNotFound = 2;
const win32::UINT kErrorBox = 16;

[[noreturn]] void windows_error(win32::Api& api, win32::DWORD code) {
  throw OsError(win32::narrow(api.FormatMessageW(code)), static_cast<int>(code));
}

[[noreturn]] void windows_error(win32::Api& api) {
  // Reads the thread's last error, so it has to be called before another API call can replace it.
  windows_error(api, api.GetLastError());
}

// Brings paths to one form for comparison only: "C:\Apps\Velmora\" becomes "c:/apps/velmora". The
// size test keeps a lone "/" from turning into an empty string.
std::string fold(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  while (text.size() > 1 && text.back() == '/')
    text.pop_back();
  return text;
}

// Keeps UPDATE_MUTEX's name in existence until closed.
struct MutexHandle {
  win32::Api& api;
  win32::HANDLE handle;
  // Gives the name up on every path out of run, including a throw.
  ~MutexHandle() { close(); }
  void close() {
    if (handle) api.CloseHandle(handle);
    // Clearing the handle lets run close early and the destructor call close again without effect.
    handle = nullptr;
  }
};

void write_text(const fs::path& path, std::string_view text) {
  platform::File file(path, {platform::Access::write, platform::Creation::truncate_or_create});
  file.write_all(text);
  file.close();
}

void wait_for_exit(win32::Api& api, const Timing& timing) {
  // Fixed once, so the limit covers the whole wait and not each pass. It is tested after a pass,
  // so the mutexes are looked at at least once even with a wait of zero.
  const auto deadline = Clock::now() + timing.exit_wait;
  for (;;) {
    bool running = false;
    for (const char16_t* name : RUNNING_MUTEXES) {
      win32::HANDLE handle = api.OpenMutexW(kSynchronize, 0, name);
      if (handle) {
        running = true;
        // A handle left open would itself keep the mutex in existence, and the next pass would
        // take the program for running.
        api.CloseHandle(handle);
      } else if (api.GetLastError() != kFileNotFound) {
        // Only "not found" proves that the program is gone; any other error stops the update
        // instead of being read as an exit.
        throw OsError("실행 중인 프로그램 상태를 확인할 수 없습니다.");
      }
    }
    if (!running) return;
    if (Clock::now() >= deadline)
      throw TimeoutError(
          "프로그램 종료를 기다리다 중단했습니다. 기존 프로그램은 그대로 유지됩니다.");
    std::this_thread::sleep_for(timing.exit_pause);
  }
}

// Runs the installer without its usual prompts, waits for it with no time limit and returns its
// exit code. The caller decides what the code means; only failures to start it or to read the code
// are thrown here.
win32::DWORD run_installer(win32::Api& api, const fs::path& installer, const fs::path& directory) {
  const std::u16string program = win32::widen(platform::path_text(installer));
  const std::u16string line =
      win32::command_line({program, u"/SILENT", u"/SUPPRESSMSGBOXES", u"/NORESTART", u"/SP-",
                           u"/DIR=" + win32::widen(platform::path_text(directory))});
  win32::PROCESS_INFORMATION info{};
  if (!api.CreateProcessW(program.c_str(), line.c_str(), 0, nullptr, &info)) windows_error(api);
  api.WaitForSingleObject(info.hProcess, win32::INFINITE);
  win32::DWORD code = 0;
  const bool known = api.GetExitCodeProcess(info.hProcess, &code) != 0;
  const win32::DWORD error = known ? 0 : api.GetLastError();  // before CloseHandle sets it
  api.CloseHandle(info.hProcess);
  if (info.hThread) api.CloseHandle(info.hThread);
  // An exit code nobody could read says nothing about the install.
  if (!known) windows_error(api, error);
  return code;
}

}  // namespace

void run(const fs::path& manifest, const fs::path& directory, const Timing& timing) {
  win32::Api& api = win32::api();
  const std::string raw = file_io::read_file(manifest, update_service::MAX_MANIFEST);
  std::optional<Json> item = update_service::parse_manifest(raw, "0.0.0");
  // Both sides are folded, so case, slash direction and a trailing slash do not matter. A
  // directory argument other than the installed one is refused.
  if (!item || fold(platform::path_text(platform::weakly_canonical_path(directory))) !=
                   fold(platform::path_text(update_service::installed_directory())))
    throw ValueError("업데이트 설치 위치가 올바르지 않습니다.");
  const fs::path folder = manifest.parent_path();
  const fs::path installer = folder / platform::to_path((*item)["filename"].get<std::string>());
  update_service::verify_installer(installer, *item);

  // The mutex is not owned, only created: its existence is what tells a second updater to stop.
  MutexHandle mutex{api, api.CreateMutexW(nullptr, 0, UPDATE_MUTEX)};
  if (!mutex.handle) windows_error(api);
  // CreateMutexW also succeeds when the name exists and reports that only through the last error,
  // so no API call may come between the two.
  if (api.GetLastError() == kAlreadyExists) throw ValueError("다른 업데이트가 진행 중입니다.");
  // Written only after the checks have passed and the mutex is held, so a refused update never
  // announces itself as ready.
  write_text(folder / "ready", "ready");

  const auto deadline = Clock::now() + timing.proceed_wait;
  while (!fs::exists(folder / "proceed")) {
    if (Clock::now() >= deadline)
      throw TimeoutError("업데이트가 취소되었습니다. 기존 프로그램은 그대로 유지됩니다.");
    std::this_thread::sleep_for(timing.proceed_pause);
  }
  wait_for_exit(api, timing);
  update_service::verify_installer(installer, *item);  // right before it runs
  win32::DWORD code = run_installer(api, installer, directory);
  if (code != 0)
    throw OsError("업데이트 설치가 완료되지 않았습니다. 오류 코드 " + std::to_string(code));
  // Released before the launch, so the new program does not start while the update's mutex still
  // exists.
  mutex.close();

  const std::u16string program = win32::widen(platform::path_text(directory / "Velmora.exe"));
  const std::u16string line = win32::command_line({program});
  const std::u16string working = win32::widen(platform::path_text(directory));
  win32::PROCESS_INFORMATION info{};
  if (!api.CreateProcessW(program.c_str(), line.c_str(), win32::CREATE_NO_WINDOW, working.c_str(),
                          &info))
    windows_error(api);
  // Closing the handles does not end the started program; the updater just does not wait for it.
  if (info.hProcess) api.CloseHandle(info.hProcess);
  if (info.hThread) api.CloseHandle(info.hThread);
}

std::string result_json(const std::string& message) {
  Json result = Json::object();
  result["ok"] = false;
  // Error texts may quote a path that is no UTF-8; the report must still be written.
  result["error"] = text::well_formed(message);
  return json::dump_compact(result);
}

int main_entry(const std::vector<std::string>& arguments, const Timing& timing) {
  // The taskbar groups the updater's error box with the program.
  win32::api().SetCurrentProcessExplicitAppUserModelID(APP_USER_MODEL_ID);
  // Without both arguments there is no folder for a report, so only the exit code tells. Otherwise
  // 0 means installed and restarted, 1 a failure.
  if (arguments.size() != 2) return 2;
  std::error_code ignored;
  const fs::path manifest =
      platform::weakly_canonical_path(fs::absolute(platform::to_path(arguments[0])), ignored);
  const fs::path directory =
      platform::weakly_canonical_path(fs::absolute(platform::to_path(arguments[1])), ignored);
  std::string message;
  try {
    run(manifest, directory, timing);
    return 0;
  } catch (const Error& error) {
    message = error.what();
  } catch (const std::exception& error) {
    message = error.what();
  }
  try {
    // Goes beside the manifest, the same folder as "ready" and "proceed".
    write_text(manifest.parent_path() / "result.json", result_json(message));
  } catch (const std::exception&) {
    // The main program has closed already: the box is all the user gets.
  }
  const std::u16string text = win32::widen(message + "\n벨모라를 다시 실행한 뒤 재시도하세요.");
  win32::api().MessageBoxW(nullptr, text.c_str(), u"벨모라 업데이트 실패", kErrorBox);
  return 1;
}

}  // namespace velmora::updater_runner
