#include "launcher/desktop_start_guard.h"

#include "windows/desktop/win_error.h"
#include "windows/win32/api.h"

namespace velmora::desktop_app {
namespace {

// No Qt application exists yet, so the notices are the platform's own
// information boxes.
void notice(const char16_t* message) {
  win32::api().MessageBoxW(nullptr, message, u"벨모라", win32::MB_ICONINFORMATION | win32::MB_OK);
}

}  // namespace

void main(const std::function<void()>& run) {
  win32::Api& api = win32::api();
  if (win32::HANDLE updating = api.OpenMutexW(win32::SYNCHRONIZE, 0, UPDATING_MUTEX)) {
    api.CloseHandle(updating);
    notice(u"업데이트를 설치하고 있습니다. 완료되면 자동으로 다시 실행합니다.");
    return;
  }
  win32::HANDLE instance = api.CreateMutexW(nullptr, 0, INSTANCE_MUTEX);
  win32::DWORD error = api.GetLastError();
  if (error == win32::ERROR_ALREADY_EXISTS) {
    // The handle to the running instance's mark stays open until the process
    // ends, so a start that races this notice still sees the name.
    notice(
        u"벨모라가 이미 실행 중입니다. 개발용과 설치용은 한 번에 하나씩 사용하세요. 실행 중인 창의 "
        u"종료 버튼으로 닫은 뒤 다시 실행할 수 있습니다.");
    return;
  }
  if (instance == nullptr) throw desktop_win32::windows_error(error);
  try {
    run();
  } catch (...) {
    api.CloseHandle(instance);
    throw;
  }
  api.CloseHandle(instance);
}

}  // namespace velmora::desktop_app
