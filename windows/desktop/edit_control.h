#pragma once
// Talking to another program's classic edit control. Every message is bounded, so a hung program
// can never hold the UI thread for long.
#include <string>

#include "windows/win32/types.h"

namespace velmora::desktop_win32 {

// Largest content of a classic edit control that is read, in UTF-16 units.
inline constexpr int MAX_NATIVE_TEXT = 1000000;
// Bound of one message to another program's control.
inline constexpr unsigned EDIT_MESSAGE_TIMEOUT_MS = 300;

// Sends one message with a 300 ms bound (aborted at once for a hung window)
// and returns its result; ValueError "입력 칸이 응답하지 않습니다." when it
// is not answered.
win32::ULONG_PTR edit_message(win32::HWND hwnd, win32::UINT message, win32::WPARAM wp = 0,
                              win32::LPARAM lp = 0);

struct EditState {
  std::u16string content;  // no surrogates, so units and characters coincide
  int start = 0;           // selection, in UTF-16 units
  int end = 0;
};

// Reads content and selection of a classic edit control. Refuses (ValueError)
// content over MAX_NATIVE_TEXT, content that is not exact UTF-16 or holds a
// character beyond U+FFFF, and a selection outside the content.
EditState edit_state(win32::HWND hwnd);

}  // namespace velmora::desktop_win32
