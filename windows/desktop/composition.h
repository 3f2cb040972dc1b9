#pragma once
// Whether an input method is composing in the focused field of another
// program. The input context of another process is out of reach
// (ImmGetContext answers null across processes), so besides that check the
// answer comes from what other processes can see:
//  - the thread's default IME window: open, and in Hangul mode;
//  - a classic edit control then shows the open syllable selected at the
//    caret: a one-character selection of a Hangul letter counts as composing;
//  - a text-pattern field reports the open composition through the text
//    edit pattern, when it offers one.
#include "windows/win32/types.h"
#include "windows/win32/uia.h"

namespace velmora::desktop_win32 {

// hwnd is the foreground window; element, when given, its focused element.
bool composition_active(win32::HWND hwnd, const win32::ElementPtr& element = nullptr);

}  // namespace velmora::desktop_win32
