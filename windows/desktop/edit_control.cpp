/*
 * Reads a classic edit control by sending three bounded messages in turn: length, text and
 * selection. edit_state then checks the results against each other, so a returned state satisfies
 * 0 <= start <= end <= content size. Timeouts and refusals both surface as ValueError.
 */
#include "windows/desktop/edit_control.h"

#include <vector>

#include "foundation/errors.h"
#include "windows/win32/api.h"

namespace velmora::desktop_win32 {
namespace {

bool is_high_surrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

win32::ULONG_PTR edit_message(win32::HWND hwnd, win32::UINT message, win32::WPARAM wp,
                              win32::LPARAM lp) {
  win32::ULONG_PTR result = 0;
  // The return value tells only whether the message was answered; the answer itself is in result
  // and may well be 0, as for an empty field.
  if (win32::api().SendMessageTimeoutW(hwnd, message, wp, lp, win32::SMTO_ABORTIFHUNG,
                                       EDIT_MESSAGE_TIMEOUT_MS, &result) == 0)
    throw ValueError("입력 칸이 응답하지 않습니다.");
  return result;
}

EditState edit_state(win32::HWND hwnd) {
  const win32::ULONG_PTR length = edit_message(hwnd, win32::WM_GETTEXTLENGTH);
  // Tested before the buffer is allocated; exactly 1,000,000 units still pass.
  if (length > static_cast<win32::ULONG_PTR>(MAX_NATIVE_TEXT))
    throw ValueError("100만 자를 초과하는 문서는 자동 교체를 지원하지 않습니다.");
  std::vector<char16_t> buffer(length + 1, u'\0');
  edit_message(hwnd, win32::WM_GETTEXT, length + 1, reinterpret_cast<win32::LPARAM>(buffer.data()));
  EditState state;
  state.content.assign(buffer.data());  // up to the first NUL
  win32::DWORD start = 0;
  win32::DWORD end = 0;
  // The selection goes through pointers because the packed return value has only 16 bits per
  // position.
  edit_message(hwnd, win32::EM_GETSEL, reinterpret_cast<win32::WPARAM>(&start),
               reinterpret_cast<win32::LPARAM>(&end));

  const std::u16string& content = state.content;
  bool has_pair = false;
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (is_high_surrogate(content[i]) && i + 1 < content.size() &&
        is_low_surrogate(content[i + 1])) {
      has_pair = true;
      ++i;
    } else if (is_high_surrogate(content[i]) || is_low_surrogate(content[i])) {
      throw ValueError("입력 칸의 글자를 올바르게 읽을 수 없습니다.");
    }
  }
  // Raised after the whole scan, so a stray surrogate anywhere is reported first, even behind a
  // valid pair.
  if (has_pair) throw ValueError("이 입력 칸의 확장 문자는 자동 교체를 지원하지 않습니다.");
  if (!(start <= end && end <= content.size())) throw ValueError("입력 범위를 확인할 수 없습니다.");
  state.start = static_cast<int>(start);
  state.end = static_cast<int>(end);
  return state;
}

}  // namespace velmora::desktop_win32
